// VELDRIN.EXE in a Windows console, as the sysop sees it: the test shares its console with
// the program, types with WriteConsoleInputW and reads the screen back with
// ReadConsoleOutputW. Waits are on what the screen shows, with a generous limit.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/windows_host.h"
#include "testkit/testkit.h"

namespace {

HANDLE open_console(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// The console window's cells, read back.
struct Screen {
  CHAR_INFO cells[25][80]{};
  std::wstring row(int r) const {  // 1-based, trailing blanks dropped
    std::wstring text;
    for (int c = 0; c < 80; ++c) text.push_back(cells[r - 1][c].Char.UnicodeChar);
    return text.substr(0, text.find_last_not_of(L' ') + 1);
  }
  WORD attribute(int column, int row_number) const { return cells[row_number - 1][column - 1].Attributes; }
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = open_console(L"CONOUT$");
    in_ = open_console(L"CONIN$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Wine has a console with a screen buffer only on a terminal; tools/wine-on-pty.sh
    // gives it one.
    if (out_ == INVALID_HANDLE_VALUE || in_ == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(out_, &info)) {
      GTEST_SKIP() << "no console screen buffer";
    }
    origin_ = {info.srWindow.Left, info.srWindow.Top};
    if (info.srWindow.Right - info.srWindow.Left + 1 < 80 || info.srWindow.Bottom - info.srWindow.Top + 1 < 25) {
      GTEST_SKIP() << "the console window is smaller than 80 x 25";
    }
    ::FlushConsoleInputBuffer(in_);
    testkit::write_bbs(dir_ / "BBS\\DATA", *testkit::read_file(std::string(SAMPLE_DIR) + "/sample_bbs.txt"));
  }
  void TearDown() override {
    if (narrowed_) {
      // The buffer first, so that the window fits in it again.
      ::SetConsoleScreenBufferSize(out_, before_narrowing_.dwSize);
      ::SetConsoleWindowInfo(out_, TRUE, &before_narrowing_.srWindow);
    }
    if (process_.hProcess != nullptr) {
      if (::WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(process_.hProcess, 1);
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
    }
    ::CloseHandle(out_);
    ::CloseHandle(in_);
  }

  // Starts VELDRIN.EXE on this console with C: mapped to the test's folder; with
  // `output_to_nul` its standard output and error go to NUL, as when redirected.
  void start(const std::wstring& args, bool output_to_nul = false) {
    std::wstring exe = host::windows::wide_from_utf8(VELDRIN_PATH);
    for (wchar_t& c : exe) {
      if (c == L'/') c = L'\\';
    }
    std::wstring command = L"VELDRIN.EXE " + args;
    ::SetEnvironmentVariableW(L"DOS_DRIVE_C", host::windows::wide_from_utf8(dir_.path()).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul = INVALID_HANDLE_VALUE;
    if (output_to_nul) {
      nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
      ::SetHandleInformation(in_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = in_;
      startup.hStdOutput = nul;
      startup.hStdError = nul;
    }
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, output_to_nul, 0, nullptr,
                                 host::windows::wide_from_utf8(dir_.path()).c_str(), &startup, &process_));
    if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
    ::SetEnvironmentVariableW(L"DOS_DRIVE_C", nullptr);
  }

  Screen screen() const {
    Screen s;
    SMALL_RECT from{origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + 79), static_cast<SHORT>(origin_.Y + 24)};
    ::ReadConsoleOutputW(out_, &s.cells[0][0], COORD{80, 25}, COORD{0, 0}, &from);
    return s;
  }

  // Waits until some row shows `text` (from its start); false after the limit.
  bool wait_for_row(const std::wstring& text) const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
      const Screen s = screen();
      for (int r = 1; r <= 25; ++r) {
        if (s.row(r).rfind(text, 0) == 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  int wait_for_exit() const {
    if (::WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

  // Types one key: its character (0 for none) and its scan code, down and up.
  void type(wchar_t character, WORD scan_code, DWORD control = 0) const {
    INPUT_RECORD key[2]{};
    for (int i = 0; i < 2; ++i) {
      key[i].EventType = KEY_EVENT;
      key[i].Event.KeyEvent.bKeyDown = i == 0;
      key[i].Event.KeyEvent.wRepeatCount = 1;
      key[i].Event.KeyEvent.wVirtualScanCode = scan_code;
      key[i].Event.KeyEvent.uChar.UnicodeChar = character;
      key[i].Event.KeyEvent.dwControlKeyState = control;
    }
    DWORD written = 0;
    ::WriteConsoleInputW(in_, key, 2, &written);
  }
  void type(const std::wstring& text) const {
    for (const wchar_t c : text) type(c, c == L'\r' ? 0x1C : 0x10);
  }

  // Makes the console window and its buffer 40 x 20, as a sysop may size a window; put
  // back at the end of the test.
  void narrow_the_window() {
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &before_narrowing_));
    SMALL_RECT window{0, 0, kNarrowColumns - 1, kNarrowRows - 1};
    ASSERT_TRUE(::SetConsoleWindowInfo(out_, TRUE, &window));
    ASSERT_TRUE(::SetConsoleScreenBufferSize(out_, COORD{kNarrowColumns, kNarrowRows}));
    narrowed_ = true;
    // Blank, the cursor at the top left: what the program writes starts there.
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(out_, L' ', kNarrowColumns * kNarrowRows, COORD{0, 0}, &done);
    ::SetConsoleCursorPosition(out_, COORD{0, 0});
  }
  // The rows of the narrowed window, trailing blanks dropped.
  std::vector<std::wstring> narrow_rows() const {
    CHAR_INFO cells[kNarrowRows][kNarrowColumns]{};
    SMALL_RECT from{0, 0, kNarrowColumns - 1, kNarrowRows - 1};
    ::ReadConsoleOutputW(out_, &cells[0][0], COORD{kNarrowColumns, kNarrowRows}, COORD{0, 0}, &from);
    std::vector<std::wstring> rows;
    for (const auto& row : cells) {
      std::wstring text;
      for (const CHAR_INFO& cell : row) text.push_back(cell.Char.UnicodeChar);
      rows.push_back(text.substr(0, text.find_last_not_of(L' ') + 1));
    }
    return rows;
  }
  bool wait_for_narrow_row(const std::wstring& text) const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
      for (const std::wstring& row : narrow_rows()) {
        if (row == text) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static constexpr SHORT kNarrowColumns = 40, kNarrowRows = 20;

  testkit::TempDir dir_;
  bool narrowed_ = false;
  CONSOLE_SCREEN_BUFFER_INFO before_narrowing_{};
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE in_ = INVALID_HANDLE_VALUE;
  COORD origin_{};
  PROCESS_INFORMATION process_{};
};

TEST_F(ConsoleTest, RunShowsTheBannerAndEachAreaInItsColours) {
  testkit::write_file(dir_ / "LISTER.CFG", "C:\\BBS\\DATA\\\r\nC:\\BBS\\ALLFILES.TXT\r\n0\r\n1\r\n");
  start(L"LISTER.CFG");
  ASSERT_EQ(wait_for_exit(), 0);
  const Screen s = screen();
  EXPECT_EQ(s.row(1).rfind(L"Veldrin v1.1", 0), 0u) << s.row(1).c_str();
  EXPECT_EQ(s.attribute(1, 1), 0x0A);
  // "Processing Area:" in cyan, the .DIR name in yellow, the counter in light red.
  EXPECT_EQ(s.row(3), L"Processing Area: GAMES.DIR        Files: 4");
  EXPECT_EQ(s.attribute(1, 3), 0x03);
  EXPECT_EQ(s.attribute(19, 3), 0x0E);
  EXPECT_EQ(s.attribute(42, 3), 0x0C);
  EXPECT_EQ(s.row(4), L"Processing Area: UTILS.DIR        Files: 3");
}

TEST_F(ConsoleTest, DialogueTakesTypedAnswersAndCtrlCIsANoAtAQuestion) {
  start(L"/C");
  ASSERT_TRUE(wait_for_row(L"Enter the name of the configuration file"));
  type(L"NEW.CFG\rC:\\BBS\\DATA\rC:\\BBS\\ALL.TXT\r");
  ASSERT_TRUE(wait_for_row(L"Include Games and Diversions in the file listings (Y/N)?"));
  type(L'y', 0x15);
  ASSERT_TRUE(wait_for_row(L"Include Utilities in the file listings (Y/N)?"));
  type(3, 0x2E, LEFT_CTRL_PRESSED);  // Ctrl-C: key 3, not "yes"
  ASSERT_TRUE(wait_for_row(L"Include New Uploads in the file listings (Y/N)?"));
  type(0, 0x48);  // Up: 0 and its scan code, neither of them "yes"
  ASSERT_EQ(wait_for_exit(), 0);
  // Neither key is Y or N: the areas are left out without a word.
  EXPECT_EQ(screen().row(1), L"Include New Uploads in the file listings (Y/N)?");
  EXPECT_EQ(testkit::read_file(dir_ / "NEW.CFG"), "C:\\BBS\\DATA\\\r\nC:\\BBS\\ALL.TXT\r\n0\r\n");
}

TEST_F(ConsoleTest, CtrlCAtATypedAnswerEndsTheDialogueWith255) {
  testkit::write_file(dir_ / "NEW.CFG", "the last configuration");
  start(L"/C");
  ASSERT_TRUE(wait_for_row(L"Enter the name of the configuration file"));
  type(L"NEW.CFG\r");
  ASSERT_TRUE(wait_for_row(L"Enter the path to your Renegade data files:"));
  type(3, 0x2E, LEFT_CTRL_PRESSED);
  EXPECT_EQ(wait_for_exit(), 255);
  EXPECT_EQ(testkit::read_file(dir_ / "NEW.CFG"), "the last configuration");
}

TEST_F(ConsoleTest, DialogueWithItsOutputRedirectedStillShowsItsQuestions) {
  start(L"/C", true);
  ASSERT_TRUE(wait_for_row(L"Enter the name of the configuration file"));
  type(L"NEW.CFG\rC:\\BBS\\DATA\rC:\\BBS\\ALL.TXT\r");
  ASSERT_TRUE(wait_for_row(L"Include Games and Diversions in the file listings (Y/N)?"));
  type(L"yyy");
  ASSERT_EQ(wait_for_exit(), 0);
  EXPECT_EQ(testkit::read_file(dir_ / "NEW.CFG"), "C:\\BBS\\DATA\\\r\nC:\\BBS\\ALL.TXT\r\n0\r\n1\r\n2\r\n");
}

TEST_F(ConsoleTest, ANarrowWindowGetsEachAreaLineOnceWrappedWithItsCount) {
  narrow_the_window();
  testkit::write_file(dir_ / "LISTER.CFG", "C:\\BBS\\DATA\\\r\nC:\\BBS\\ALLFILES.TXT\r\n0\r\n1\r\n");
  start(L"LISTER.CFG");
  ASSERT_EQ(wait_for_exit(), 0);
  // Each line as the console wraps it at 40 columns, without colours.
  const std::vector<std::wstring> want = {
      L"Veldrin v1.1", L"",
      L"Processing Area: GAMES.DIR        Files:", L" 4",
      L"Processing Area: UTILS.DIR        Files:", L" 3",
      L"",
  };
  const std::vector<std::wstring> rows = narrow_rows();
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i], want[i]) << i;
  CHAR_INFO cell{};
  SMALL_RECT at{0, 2, 0, 2};
  ::ReadConsoleOutputW(out_, &cell, COORD{1, 1}, COORD{0, 0}, &at);
  EXPECT_EQ(cell.Attributes, before_narrowing_.wAttributes);
}

TEST_F(ConsoleTest, ANarrowWindowShowsTheDialogueWhole) {
  narrow_the_window();
  // A name in code page 437 (0x81 is u with diaeresis) shows as its glyph.
  testkit::write_bbs(dir_ / "BBS\\DATA", "area GAMES Spiele f\x81r Kinder\narea UTILS Utilities\narea NEWUP New Uploads\n");
  start(L"/C");
  ASSERT_TRUE(wait_for_narrow_row(L"Enter the name of the configuration file"));
  type(L"NEW.CFG\rC:\\BBS\\DATX");
  type(8, 0x0E);  // Backspace takes the X back, on the console too
  type(L"A\rC:\\BBS\\ALL.TXT\r");
  ASSERT_TRUE(wait_for_narrow_row(L"stings (Y/N)?"));  // of the first question
  type(L"yny");
  ASSERT_EQ(wait_for_exit(), 0);
  EXPECT_EQ(testkit::read_file(dir_ / "NEW.CFG"), "C:\\BBS\\DATA\\\r\nC:\\BBS\\ALL.TXT\r\n0\r\n2\r\n");
  // The dialogue, wrapped at 40 columns; the start has scrolled away.
  const std::vector<std::wstring> want = {
      L"C:\\BBS\\DATA",
      L"",
      L"Enter the path and filename of the file",
      L"listing you wish to create:",
      L"C:\\BBS\\ALL.TXT",
      L"Include Spiele f\u00fcr Kinder in the file li",
      L"stings (Y/N)? Yes",
      L"Include Utilities in the file listings (",
      L"Y/N)? No",
      L"Include New Uploads in the file listings",
      L" (Y/N)? Yes",
      L"",
  };
  const std::vector<std::wstring> rows = narrow_rows();
  // The last row holding anything, and the blank row the cursor stands on after it.
  std::size_t last = rows.size();
  while (last > 0 && rows[last - 1].empty()) --last;
  ASSERT_GE(last + 1, want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rows[last + 1 - want.size() + i], want[i]) << i;
  }
}

}  // namespace
