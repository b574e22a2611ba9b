#include "console/stdin_keyboard.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// A keyboard reading from a pipe that holds `input` and then ends.
class PipedKeyboard {
 public:
  explicit PipedKeyboard(const std::string& input) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    read_fd_ = fds[0];
    keyboard_ = std::make_unique<StdinKeyboard>(read_fd_, nullptr);
  }
  ~PipedKeyboard() { ::close(read_fd_); }
  StdinKeyboard& operator*() { return *keyboard_; }

 private:
  int read_fd_ = -1;
  std::unique_ptr<StdinKeyboard> keyboard_;
};

TEST(PipedKeyboard, LinesDropEveryCrAndEchoAsTyped) {
  PipedKeyboard keys("CON\rFIG.CFG\r\nC:\\BBS\nYn\x1b");
  Console screen(nullptr, &*keys);
  screen.clear_screen();
  EXPECT_EQ(screen.read_line().text, "CONFIG.CFG");
  EXPECT_EQ(screen.read_line().text, "C:\\BBS");
  EXPECT_EQ(screen.row_text(1).substr(0, 11), "CONFIG.CFG ");
  EXPECT_EQ(screen.row_text(2).substr(0, 7), "C:\\BBS ");
  EXPECT_EQ(screen.cursor_row(), 3);  // Enter moved on to the next row
  EXPECT_EQ(screen.cursor_column(), 1);
  // Keys are single bytes, taken as they come and never echoed.
  EXPECT_EQ(screen.read_key(), 'Y');
  EXPECT_EQ(screen.read_key(), 'n');
  EXPECT_EQ(screen.read_key(), 27);
  EXPECT_EQ(screen.row_text(3), std::string(80, ' '));
}

TEST(PipedKeyboard, EndOfInputEndsLinesAndGivesNeitherYesNorNo) {
  PipedKeyboard keys("LAST");
  Console screen(nullptr, &*keys);
  screen.clear_screen();
  EXPECT_EQ(screen.read_line().text, "LAST");  // no LF: the end of input ends the line
  EXPECT_EQ(screen.cursor_column(), 5);   // and no Enter was echoed
  EXPECT_EQ(screen.read_line().text, "");
  for (int i = 0; i < 3; ++i) {
    const int key = screen.read_key();
    EXPECT_NE(key, 'Y');
    EXPECT_NE(key, 'y');
    EXPECT_NE(key, 'N');
    EXPECT_NE(key, 'n');
  }
}

TEST(PipedKeyboard, LongAnswersAreReadWhole) {
  const std::string answer(10000, 'A');
  PipedKeyboard keys(answer + "\nB\n");
  Console screen(nullptr, &*keys);
  EXPECT_EQ(screen.read_line().text, answer);
  EXPECT_EQ(screen.read_line().text, "B");
}

}  // namespace
}  // namespace console
