// An output stream buffer that cannot go back, as a pipe: tellp answers -1,
// and what is written is kept in `text`.
#pragma once

#include <streambuf>
#include <string>

class PipeBuffer : public std::streambuf {
 public:
  std::string text;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) text.push_back(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text.append(s, static_cast<std::size_t>(n));
    return n;
  }
};
