// Loading the modules: a module that is there is found from the test
// program's folder too; one that is not is named once in the log and its
// callers get nothing.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Modules.h"
#include "platform/PdfDocument.h"

#include <string>
#include <vector>

using namespace halvyn;

TEST(Modules, AMissingModuleIsNamedOnceAndAnswersNothing) {
  std::vector<std::string> lines;
  const TLogSink old = SetLogSink([&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(LoadModule("nonesuch"), nullptr);
  EXPECT_EQ(LoadModule("nonesuch"), nullptr);
  SetLogSink(old);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\xE2\x80\x9Ehalvyn-nonesuch.so\xE2\x80\x9C fehlt oder ist unbrauchbar"), std::string::npos)
      << lines[0];
}

TEST(Modules, EveryModuleOfThisBuildLoads) {
  std::vector<std::string> lines;
  const TLogSink old = SetLogSink([&](const std::string& line) { lines.push_back(line); });
  for (const char* name : {"video", "pdf", "sword", "audio"})
    EXPECT_NE(LoadModule(name), nullptr) << name;
  SetLogSink(old);
  EXPECT_TRUE(lines.empty()) << lines.front();
  // Bytes that are no PDF are unreadable, not a crash in the module.
  EXPECT_EQ(TPdfDocument(QByteArray("no PDF at all")).Status(), TPdfDocument::TStatus::Unreadable);
}
