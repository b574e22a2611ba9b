/*
 * Applies the template rules to bytes already in memory and opens no files. MIDDLE.ANS text goes
 * through middle_pass, while header and footer bytes go through a LineCopier, whose fields carry
 * an unfinished line from one feed to the next. finish must come last, since it writes a line that
 * the end of the file left open.
 */
#include "menu/template_text.h"

namespace menu {

std::string_view template_text(std::string_view file_bytes) {
  // Without a 0x1A byte, find gives npos and substr keeps everything.
  return file_bytes.substr(0, file_bytes.find(kEndOfText));
}

std::string middle_pass(std::string_view file_bytes, std::string_view area_name, std::uint32_t record_count) {
  const std::string_view text = template_text(file_bytes);
  std::string out;
  out.reserve(text.size() + area_name.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%' || i + 1 == text.size()) {
      out.push_back(c);
      continue;
    }
    // Steps past the second byte too: in "%%1" the first '%' takes the second with it, and '1' is
    // then plain text.
    const char d = text[++i];
    if (d == '1') {
      out.append(area_name);
    } else if (d == '2') {
      // Unsigned: a count beyond the signed range (a file of 300 GB) keeps its value.
      out.append(std::to_string(record_count));
    } else {
      out.push_back('%');
      out.push_back(d);
    }
  }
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
