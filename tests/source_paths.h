// Where the tests find the project's sources and the host program.  The
// paths live in one small source the build writes, not on every test's
// compile line, so that a checkout built in another folder compiles the
// tests to the same objects and the compiler cache serves them.
#pragma once

namespace tank_test {
const char* SourceDir();
const char* TankdesignExe();
}  // namespace tank_test

#define TANK_SOURCE_DIR (::tank_test::SourceDir())
#define TANKDESIGN_EXE (::tank_test::TankdesignExe())
