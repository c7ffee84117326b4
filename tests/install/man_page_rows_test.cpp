// The manual pages the build makes, as they are installed, against the table
// of effects: every row has its entry, every setting its option and range,
// and the window's page names every filter of the list.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "effect_table/effect_table.h"

namespace {

// The page's troff with its minus signs as hyphens.
std::string Page(const std::string& name) {
  std::ifstream in(std::string(ORLENA_MAN_DIR) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  std::string page = text.str();
  for (size_t at; (at = page.find("\\-")) != std::string::npos;) page.erase(at, 1);
  return page;
}

// The lines of the section `.SH name`, up to the next one.
std::string Section(const std::string& page, const std::string& name) {
  const size_t start = page.find("\n.SH " + name + "\n");
  if (start == std::string::npos) return {};
  const size_t end = page.find("\n.SH ", start + 1);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The section's text as a reader sees it: its lines joined, the font macros
// gone, their arguments run together as troff sets them (".IR INPUT ." is
// "INPUT.", ".BI --rect \" X\"" is "--rect X").
std::string Flowed(const std::string& section) {
  std::istringstream lines(section);
  std::string text, line;
  while (std::getline(lines, line)) {
    for (const char* macro : {".BR ", ".IR ", ".BI ", ".RB ", ".B ", ".I "}) {
      if (line.rfind(macro, 0) != 0) continue;
      std::string joined;
      bool quoted = false;
      for (size_t i = std::string(macro).size(); i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] != ' ' || quoted) joined += line[i];
      }
      line = joined;
      break;
    }
    text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

// An entry's tag: the line after a .TP, in bold, with the names it lists.
bool IsEntry(const std::string& section, const std::string& cliName, bool amongOthers) {
  const std::string alone = "\n.TP\n.B " + cliName + "\n";
  if (!amongOthers) return Has(section, alone);
  const size_t list = section.find("\n.TP\n.BR ");
  if (list == std::string::npos) return false;
  const std::string tag = section.substr(list + 5, section.find('\n', list + 5) - list - 5) + " ";
  return Has(tag, " " + cliName + " ");
}

TEST(ManPageRows, OrlenaFxHasAnEntryForEveryRowAndAnOptionForEverySetting) {
  const std::string page = Page("orlena-fx.1");
  ASSERT_FALSE(page.empty()) << "no built page in " ORLENA_MAN_DIR;
  EXPECT_FALSE(Has(page, "\n.\\\" table: ")) << "a part of the template was left unfilled";
  const std::string effects = Section(page, "EFFECTS"), options = Section(page, "OPTIONS"),
                    synopsis = Section(page, "SYNOPSIS");
  for (const fx::Effect& e : fx::Effects()) {
    SCOPED_TRACE(e.cliName);
    const std::string command = e.cliSwitch ? std::string(e.cliName) + " " + e.cliSwitch : e.cliName;
    EXPECT_TRUE(IsEntry(effects, command, e.listItem != nullptr));
    if (!e.listItem && e.manual.empty()) {
      EXPECT_TRUE(Has(Flowed(effects), e.summary + 1)) << "its summary";
    }
    if (e.result == fx::ResultKind::Grey) {
      EXPECT_TRUE(Has(effects, ".B " + std::string(e.cliName) + "\n")) << "said to be grey";
    }
    for (const fx::IntSetting* s : e.settings) {
      SCOPED_TRACE(s->flag);
      EXPECT_TRUE(Has(synopsis, ".RB [ " + std::string(s->flag) + "\n.IR N ]"));
      EXPECT_TRUE(Has(options, ".BI " + std::string(s->flag) + " \" N\""));
      EXPECT_TRUE(Has(options, "a whole number from " + std::to_string(s->min) + " to " + std::to_string(s->max)));
      EXPECT_TRUE(Has(effects, std::to_string(s->byDefault) + " by default"));
    }
    if (e.needsDonor) {
      EXPECT_TRUE(Has(synopsis, ".RB [ --donor\n.IR PATH ]"));
      EXPECT_TRUE(Has(Flowed(options), "--donor PATH The photo whose face " + std::string(e.cliName)));
    }
    if (e.cliSwitch) {
      EXPECT_TRUE(Has(synopsis, ".RB [ " + std::string(e.cliSwitch) + " ]"));
      EXPECT_TRUE(Has(options, "\n.TP\n.B " + std::string(e.cliSwitch) + "\n"));
    }
    if (e.needsRect) {
      EXPECT_TRUE(Has(synopsis, ".RB [ --rect\n.IR X,Y,W,H ]"));
      EXPECT_TRUE(Has(Flowed(options), "--rect X,Y,W,H The rectangle that " + std::string(e.cliName)));
    }
  }
}

TEST(ManPageRows, OrlenaNamesEveryFilterOfTheList) {
  const std::string page = Page("orlena.1");
  ASSERT_FALSE(page.empty()) << "no built page in " ORLENA_MAN_DIR;
  EXPECT_FALSE(Has(page, "\n.\\\" table: ")) << "a part of the template was left unfilled";
  const size_t list = page.find("artistic filters\n.RB ( ");
  ASSERT_NE(list, std::string::npos);
  const std::string names = page.substr(list, page.find('\n', list + 17) - list);
  for (const fx::Effect* f : fx::FilterListEffects()) {
    const std::string item = f->listItem;
    EXPECT_TRUE(Has(names, item.find(' ') == std::string::npos ? " " + item + " " : "\"" + item + "\""))
        << item;
  }
  // The count, in words as the prose writes it.
  const char* const kWords[] = {"no",     "one",     "two",     "three",    "four",     "five",     "six",
                                "seven",  "eight",   "nine",    "ten",      "eleven",   "twelve",   "thirteen",
                                "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  const size_t n = fx::FilterListEffects().size();
  const std::string count = n < std::size(kWords) ? kWords[n] : std::to_string(n);
  EXPECT_TRUE(Has(page, "list applies one of\n" + count + "\nartistic filters\n")) << count;
}

}  // namespace
