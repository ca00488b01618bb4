// `tree --count` counts what `tree` prints, for files and addresses alike.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/tools/run_command.h"

namespace {

// The count line made from a dump: element lines, #text lines, and the
// ` name="value"` pairs of the element lines (values are quoted with
// escapes, so a quote inside one is \").
std::string CountsOfDump(const std::string& dump) {
  long elements = 0;
  long texts = 0;
  long attributes = 0;
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(0, 6, "title ") == 0) continue;
    if (line.compare(at, 6, "#text ") == 0) {
      ++texts;
      continue;
    }
    ++elements;
    bool quoted = false;
    for (size_t i = at; i < line.size(); ++i) {
      if (quoted && line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        if (!quoted && i > 0 && line[i - 1] == '=') ++attributes;
        quoted = !quoted;
      }
    }
  }
  return "elements " + std::to_string(elements) + " texts " + std::to_string(texts) +
         " attributes " + std::to_string(attributes) + "\n";
}

TEST(TreeCommand, CountPrintsTheCountsOfTheTree) {
  const std::string fixtures = std::string(LORVASIL_SOURCE_DIR) + "/tests/fixtures/tree/";
  for (const std::string& input :
       {fixtures + "forms.html", fixtures + "table_repair.html", fixtures + "head_elements.html",
        fixtures + "bad_input.html", std::string("local://home.html")}) {
    SCOPED_TRACE(input);
    int status = -1;
    std::string dump = RunTool("tree '" + input + "'", &status);
    ASSERT_EQ(status, 0);
    std::string counts = RunTool("tree --count '" + input + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(counts, CountsOfDump(dump));
    EXPECT_EQ(RunTool("tree --count --chunk 1 '" + input + "'", &status), counts);
  }
}

}  // namespace
