// Modal messages and Yes/No questions, reached by every layer through this
// small interface so that only the window layer needs widgets. The program
// installs a handler over Qt's message boxes at start; tests install one that
// records what would have been shown.
#pragma once

#include <string>

namespace halvyn {

class TMessageHandler {
public:
  virtual ~TMessageHandler() = default;
  // A modal information box with a single OK button; returns when it is closed.
  virtual void ShowMessage(const std::string& text) = 0;
  // A modal question with the buttons Yes and No; true only for Yes.
  virtual bool Confirm(const std::string& caption, const std::string& text) = 0;
};

// Installs the handler used from now on and returns the previous one. The
// caller keeps ownership; nullptr restores the fallback, which writes the
// message to standard error and answers every question with No.
TMessageHandler* SetMessageHandler(TMessageHandler* handler);

void ShowMessage(const std::string& text);
bool Confirm(const std::string& caption, const std::string& text);

} // namespace halvyn
