#include "menu/template_text.h"

#include <charconv>

namespace menu {

std::string_view template_text(std::string_view file_bytes) {
  // Without a 0x1A byte, find gives npos and substr keeps everything.
  return file_bytes.substr(0, file_bytes.find(kEndOfText));
}

MiddlePass::MiddlePass(std::string_view text) : text_(text) {
  std::size_t run = 0;  // where the run of bytes being taken apart began
  for (std::size_t at = text.find('%'); at != std::string_view::npos && at + 1 < text.size();
       at = text.find('%', at)) {
    const char d = text[at + 1];
    if (d == '1' || d == '2') {
      pieces_.push_back({run, at - run, d});
      run = at + 2;
    }
    at += 2;  // the byte after a '%' never starts a placeholder
  }
  pieces_.push_back({run, text.size() - run, 0});
}

void MiddlePass::append_to(std::string& out, std::string_view area_name, std::uint32_t record_count) const {
  for (const Piece& piece : pieces_) {
    out.append(text_, piece.at, piece.size);
    if (piece.placeholder == '1') {
      out.append(area_name);
    } else if (piece.placeholder == '2') {
      // Unsigned: a count beyond the signed range (a file of 300 GB) keeps its value.
      char digits[16];
      out.append(digits, std::to_chars(digits, digits + sizeof digits, record_count).ptr);
    }
  }
}

std::string middle_pass(std::string_view file_bytes, std::string_view area_name, std::uint32_t record_count) {
  std::string out;
  MiddlePass(template_text(file_bytes)).append_to(out, area_name, record_count);
  return out;
}

void LineCopier::end_line(std::string& out) {
  out.append(line_);
  out.append("\r\n");
  line_.clear();
  line_open_ = false;
}

std::string LineCopier::feed(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (done_) break;
    // Kept across calls, so a CR ending one piece still absorbs an LF starting the next.
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') continue;
    }
    if (!line_open_) {
      // Between lines: the text may end here, else the byte starts the next line.
      if (c == kEndOfText) {
        done_ = true;
        break;
      }
      line_open_ = true;
    }
    if (c == '\r') {
      end_line(out);
      after_cr_ = true;
    } else if (c == kEndOfText) {
      end_line(out);
      done_ = true;
    } else if (line_.size() < kLineCapacity) {
      line_.push_back(c);
    }
  }
  return out;
}

std::string LineCopier::finish() {
  std::string out;
  // After "A\r\n" no line is open and nothing is added; an empty file gives one CR LF.
  if (line_open_ && !done_) end_line(out);
  done_ = true;
  return out;
}

std::string copied_lines(std::string_view file_bytes) {
  LineCopier copier;
  std::string out = copier.feed(file_bytes);
  out += copier.finish();
  return out;
}

}  // namespace menu
