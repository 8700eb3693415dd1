// View board: the handle of an entity of the drawing.
#include "platform/ViewBoard.h"

#include <cstdio>

IMPLEMENT_VEK_SERIAL(EntityHandle)

std::string EntityHandle::ToString() const {
  // Upper-case hexadecimal digits, no leading zeros (printf's %llX).
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buffer[16];
  char* p = buffer + sizeof buffer;
  unsigned long long id = m_id;
  // The do-while writes at least one digit, so a zero id gives "0".
  do {
    *--p = kDigits[id & 0xFu];
    id >>= 4;
  } while (id != 0);
  return std::string(p, buffer + sizeof buffer);
}

bool EntityHandle::FromString(const std::string& text, EntityHandle& out) {
  // At most 16 digits, the most a 64-bit id prints, so the sum below cannot wrap. Lower case is
  // also accepted.
  if (text.empty() || text.size() > 16) return false;
  unsigned long long id = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    // For example, "1A0" gives 1, then 26, then 416.
    id = id * 16 + static_cast<unsigned long long>(digit);
  }
  out.m_id = id;
  return true;
}

void EntityHandle::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(ToString());
    return;
  }
  // The offset is taken before the read, so the error points at where the string starts.
  const std::uint64_t at = ar.Tell();
  std::string text;
  ar.ReadString(text);
  EntityHandle read;
  // The text is parsed into a temporary, so m_id is left unchanged when the text is bad.
  if (!FromString(text, read)) {
    throw ArchiveError("entity handle expected, found \"" + text.substr(0, 40) + "\"", at);
  }
  m_id = read.m_id;
}
