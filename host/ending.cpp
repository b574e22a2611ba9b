#include "host/ending.h"

#include <atomic>

#include "host/ending_host.h"

namespace host {

namespace {

constexpr int kMaxActions = 8;

// Read by the handlers, so every slot is an atomic that a signal at any instant finds
// either empty or holding a whole pointer.
std::atomic<EndingAction> g_actions[kMaxActions];
std::atomic<int> g_interrupt_exit_code{-1};
std::atomic<bool> g_running{false};
std::atomic<bool> g_installed{false};

void install_once() {
  if (!g_installed.exchange(true)) install_ending_handlers();
}

}  // namespace

void run_ending_actions() {
  if (g_running.exchange(true)) return;
  for (int i = kMaxActions - 1; i >= 0; --i) {
    if (const EndingAction action = g_actions[i].load()) action();
  }
}

void add_ending_action(EndingAction action) {
  install_once();
  for (auto& slot : g_actions) {
    if (slot.load() == action) return;
  }
  for (auto& slot : g_actions) {
    EndingAction empty = nullptr;
    if (slot.compare_exchange_strong(empty, action)) return;
  }
}

void remove_ending_action(EndingAction action) {
  for (auto& slot : g_actions) {
    EndingAction expected = action;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

void set_interrupt_exit_code(int code) {
  g_interrupt_exit_code.store(code);
  install_once();
}

int interrupt_exit_code() { return g_interrupt_exit_code.load(); }

}  // namespace host
