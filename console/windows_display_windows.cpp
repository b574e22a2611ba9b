/*
 * Paints the program's text screen into a console window, one whole block of character cells at a
 * time. A change that comes too soon after the last painting is only remembered, and a later
 * change, a flush or the finish paints it. The finish also moves the cursor below the picture and
 * turns later calls into no-ops. The first painting registers the action that moves the cursor on
 * an abrupt end, and the finish or the destructor takes it back. That action gets no arguments, so
 * it reads the handle and the row from the two atomics.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "console/windows_console.h"
#include "host/ending.h"
#include "host/windows_host.h"

namespace console {

namespace {

// Where the cursor goes when the program ends by Ctrl-C or a crash, so that the prompt
// comes below the screen; read by the handler thread of host/ending.
std::atomic<HANDLE> g_output{nullptr};
std::atomic<int> g_last_row{-1};

// A new line from the last row shown: the buffer scrolls when that row is its last.
void put_cursor_below() {
  const HANDLE out = g_output.load();
  const int row = g_last_row.load();
  if (out == nullptr || row < 0) return;
  ::SetConsoleCursorPosition(out, COORD{0, static_cast<SHORT>(row)});
  DWORD done = 0;
  ::WriteConsoleW(out, L"\r\n", 2, &done, nullptr);
}

}  // namespace

WindowsDisplay::WindowsDisplay(void* output) : output_(output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output_, &info)) {
    left_ = info.srWindow.Left;
    top_ = info.srWindow.Top;
    // The window's edges are inclusive, hence the 1: Left 0 and Right 79 give 80 columns. The
    // lower bound keeps the cell buffer from being empty.
    columns_ = std::clamp(info.srWindow.Right - info.srWindow.Left + 1, 1, kColumns);
    rows_ = std::clamp(info.srWindow.Bottom - info.srWindow.Top + 1, 1, kRows);
    initial_attribute_ = static_cast<std::uint8_t>(info.wAttributes & 0x7F);
  }
}

WindowsDisplay::~WindowsDisplay() {
  if (g_output.load() == output_) {
    host::remove_ending_action(put_cursor_below);
    g_output = nullptr;
  }
}

void WindowsDisplay::screen_changed(const Console& console) {
  if (finished_) return;
  // The pointer is kept until the next drawing, so the console must live until then.
  owed_ = &console;
  const auto now = host::frame_time();
  if (!drawn_ || now - last_draw_ >= std::chrono::milliseconds(1000 / kFramesPerSecond)) draw(console);
}

void WindowsDisplay::bell() {
  if (finished_) return;
  DWORD done = 0;
  ::WriteConsoleW(output_, L"\a", 1, &done, nullptr);
}

void WindowsDisplay::flush(const Console& console) {
  // With nothing drawn and nothing owed, the window is left untouched.
  if (finished_ || (!drawn_ && owed_ == nullptr)) return;
  draw(console);
}

void WindowsDisplay::finish() {
  if (finished_) return;
  if (owed_ != nullptr) draw(*owed_);
  finished_ = true;
  if (!drawn_) return;
  put_cursor_below();
  host::remove_ending_action(put_cursor_below);
  g_output = nullptr;
}

void WindowsDisplay::draw(const Console& console) {
  owed_ = nullptr;
  last_draw_ = host::frame_time();
  // A window shorter than the screen shows the rows that hold the cursor.
  const int row = console.cursor_row();
  if (row < first_row_) first_row_ = row;
  // Scrolls just far enough: with 25 rows and the cursor on row 30, the first row becomes 6 and
  // the window shows rows 6 to 30.
  if (row >= first_row_ + rows_) first_row_ = row - rows_ + 1;

  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns_ * rows_));
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      const Cell& cell = console.cell(c + 1, first_row_ + r);
      CHAR_INFO& out = cells[static_cast<std::size_t>(r * columns_ + c)];
      out.Char.UnicodeChar = host::windows::glyph_code_point(cell.glyph);
      out.Attributes = cell.attribute;
    }
  }
  SMALL_RECT where{static_cast<SHORT>(left_), static_cast<SHORT>(top_), static_cast<SHORT>(left_ + columns_ - 1),
                   static_cast<SHORT>(top_ + rows_ - 1)};
  ::WriteConsoleOutputW(output_, cells.data(), COORD{static_cast<SHORT>(columns_), static_cast<SHORT>(rows_)},
                        COORD{0, 0}, &where);
  // In a window narrower than the screen the cursor stops at the last visible column.
  const int column = std::min(console.cursor_column(), columns_);
  ::SetConsoleCursorPosition(
      output_, COORD{static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - first_row_)});
  if (!drawn_) {
    drawn_ = true;
    g_output = output_;
    host::add_ending_action(put_cursor_below);
  }
  g_last_row = top_ + rows_ - 1;
}

}  // namespace console
