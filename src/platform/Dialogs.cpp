/*
 * Forwards the free ShowMessage and Confirm calls to whichever handler was installed last. Until
 * one is installed, or after nullptr is passed, a file-local fallback writes to standard error and
 * declines every question.
 */
#include "platform/Dialogs.h"

#include <cstdio>

namespace halvyn {
namespace {

class TStderrHandler final : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  bool Confirm(const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s: %s (answered No)\n", caption.c_str(), text.c_str());
    return false;
  }
};

TStderrHandler FallbackHandler;
TMessageHandler* CurrentHandler = &FallbackHandler;

} // namespace

TMessageHandler* SetMessageHandler(TMessageHandler* handler) {
  // The fallback is reported as nullptr, so passing the returned value back restores exactly the
  // earlier state.
  TMessageHandler* previous = CurrentHandler == &FallbackHandler ? nullptr : CurrentHandler;
  CurrentHandler = handler ? handler : &FallbackHandler;
  return previous;
}

void ShowMessage(const std::string& text) { CurrentHandler->ShowMessage(text); }

bool Confirm(const std::string& caption, const std::string& text) {
  return CurrentHandler->Confirm(caption, text);
}

} // namespace halvyn
