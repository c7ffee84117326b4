// Fills a manual page's template from the table of effects, so that the
// installed page lists what the build's programs offer: each line
// `.\" table: PART` of the template becomes that part, in troff.
//
//   orlena-man-page-rows TEMPLATE OUTPUT
#include <cctype>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "effect_table/effect_table.h"

namespace {

// Text as troff prints it: a hyphen that is a minus sign in option and
// command names, a backslash as itself.
std::string Troff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '-') out += "\\-";
    else if (c == '\\') out += "\\e";
    else out += c;
  }
  return out;
}

// An argument of a troff macro, quoted when it holds a space.
std::string Argument(const std::string& text) {
  return text.find(' ') == std::string::npos ? Troff(text) : "\"" + Troff(text) + "\"";
}

std::string Capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// "a", "a and b", "a, b and c", each name in bold, ending in `after`.
void BoldList(std::ostream& out, const std::vector<std::string>& names, const std::string& after) {
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const std::string joint = last ? after : i + 2 == names.size() ? "" : ",";
    out << (joint.empty() ? ".B " + Argument(names[i]) : ".BR " + Argument(names[i]) + " " + joint) << "\n";
    if (i + 2 == names.size()) out << "and\n";
  }
}

std::vector<const fx::IntSetting*> DistinctSettings() {
  std::vector<const fx::IntSetting*> settings;
  for (const fx::Effect& e : fx::Effects())
    for (const fx::IntSetting* s : e.settings) {
      bool known = false;
      for (const fx::IntSetting* k : settings) known = known || std::string(k->flag) == s->flag;
      if (!known) settings.push_back(s);
    }
  return settings;
}

// The rows that need --donor, or --rect.
std::vector<std::string> Needing(bool fx::Effect::*need) {
  std::vector<std::string> names;
  for (const fx::Effect& e : fx::Effects())
    if (e.*need) names.push_back(e.cliName);
  return names;
}

// orlena-fx's options that belong to effects, in the order of its synopsis.
void SynopsisOptions(std::ostream& out) {
  for (const fx::IntSetting* s : DistinctSettings()) out << ".RB [ " << Troff(s->flag) << "\n.IR N ]\n";
  if (!Needing(&fx::Effect::needsDonor).empty()) out << ".RB [ \\-\\-donor\n.IR PATH ]\n";
  if (!Needing(&fx::Effect::needsRect).empty()) out << ".RB [ \\-\\-rect\n.IR X,Y,W,H ]\n";
}

// The switches that pick a row varying another ("smooth --skin-only").
std::vector<const fx::Effect*> SwitchedRows() {
  std::vector<const fx::Effect*> rows;
  for (const fx::Effect& e : fx::Effects())
    if (e.cliSwitch) rows.push_back(&e);
  return rows;
}

void SynopsisSwitches(std::ostream& out) {
  for (const fx::Effect* e : SwitchedRows()) out << ".RB [ " << Troff(e->cliSwitch) << " ]\n";
}

// The filters of the "Filter:" list together, where the first of them stands.
void Filters(std::ostream& out) {
  const auto& filters = fx::FilterListEffects();
  out << ".TP\n.BR";
  for (size_t i = 0; i < filters.size(); ++i) out << (i ? " \", \" " : " ") << Argument(filters[i]->cliName);
  out << "\nThe filters of the window's\n.B Filter:\nlist of the same names.\n";
  std::vector<std::string> grey;
  for (const fx::Effect* f : filters)
    if (f->result == fx::ResultKind::Grey) grey.push_back(f->cliName);
  if (grey.empty()) return;
  BoldList(out, grey, "");
  out << (grey.size() == 1 ? "gives" : "give") << " a grey picture.\n";
}

// A word set apart on the page: an option in bold, a placeholder such as
// INPUT in italics, with what follows it (a full stop, a comma) in roman.
bool Option(const std::string& word) { return word.rfind("--", 0) == 0; }
bool Placeholder(const std::string& word) {
  return word.size() > 1 && std::isupper(static_cast<unsigned char>(word[0])) &&
         (std::isupper(static_cast<unsigned char>(word[1])) || word[1] == ',');
}

// Plain text as troff wants it: one sentence a line, options in bold and
// placeholders in italics on lines of their own.
void Prose(std::ostream& out, const std::string& text) {
  std::istringstream words(text);
  std::string line, word;
  auto flush = [&] {
    if (!line.empty()) out << line << "\n";
    line.clear();
  };
  while (words >> word) {
    if (Option(word) || Placeholder(word)) {
      flush();
      // The word itself, up to its punctuation; a placeholder's commas
      // (X,Y,W,H) are its own.
      size_t end = 0;
      while (end < word.size() && (std::isalnum(static_cast<unsigned char>(word[end])) || word[end] == '-' ||
                                   (word[end] == ',' && end + 1 < word.size() &&
                                    std::isupper(static_cast<unsigned char>(word[end + 1])))))
        ++end;
      const std::string macro = Option(word) ? "B" : "I";
      if (end == word.size()) out << "." << macro << " " << Troff(word) << "\n";
      else out << "." << macro << "R " << Troff(word.substr(0, end)) << " " << Troff(word.substr(end)) << "\n";
      continue;
    }
    line += (line.empty() ? "" : " ") + Troff(word);
    if (word.back() == '.') flush();
  }
  flush();
}

// Its summary and settings, or what its row has to say on the page instead.
void Effect(std::ostream& out, const fx::Effect& e) {
  out << ".TP\n.B " << Argument(e.cliName) << (e.cliSwitch ? " " + Troff(e.cliSwitch) : "") << "\n";
  if (!e.manual.empty()) {
    Prose(out, e.manual);
    return;
  }
  if (e.settings.empty()) {
    Prose(out, Capitalised(e.summary) + ".");
    return;
  }
  out << Capitalised(Troff(e.summary));
  for (const fx::IntSetting* s : e.settings)
    out << ", with the " << s->name << " of\n.BR " << Troff(s->flag) << " ,\n" << s->byDefault << " by default";
  out << ".\n";
}

void Effects(std::ostream& out) {
  bool filtersDone = false;
  for (const fx::Effect& e : fx::Effects()) {
    if (!e.listItem) {
      Effect(out, e);
    } else if (!filtersDone) {
      Filters(out);
      filtersDone = true;
    }
  }
}

// Each setting's option, with the effects that take it and its range, then
// the photo and the rectangle that some effects need.
void EffectOptions(std::ostream& out) {
  for (const fx::IntSetting* s : DistinctSettings()) {
    std::vector<std::string> takers;
    for (const fx::Effect& e : fx::Effects())
      for (const fx::IntSetting* t : e.settings)
        if (std::string(t->flag) == s->flag) takers.push_back(e.cliName);
    out << ".TP\n.BI " << Troff(s->flag) << " \" N\"\n" << Capitalised(s->name) << " of\n";
    BoldList(out, takers, ",");
    out << "a whole number from " << s->min << " to " << s->max << ".\n";
  }
  if (const auto takers = Needing(&fx::Effect::needsDonor); !takers.empty()) {
    out << ".TP\n.BI \\-\\-donor \" PATH\"\nThe photo whose face\n";
    BoldList(out, takers, "");
    out << (takers.size() == 1 ? "uses" : "use") << ".\n";
  }
  if (const auto takers = Needing(&fx::Effect::needsRect); !takers.empty()) {
    out << ".TP\n.BI \\-\\-rect \" X,Y,W,H\"\nThe rectangle that\n";
    BoldList(out, takers, "");
    out << (takers.size() == 1 ? "keeps" : "keep") << ", in the photo's own pixels from its top left corner.\n";
  }
  for (const fx::Effect* e : SwitchedRows())
    out << ".TP\n.B " << Troff(e->cliSwitch) << "\nWith\n.BR " << Troff(e->cliName) << " ,\npicks the effect\n.B "
        << Troff(e->cliName) << " " << Troff(e->cliSwitch) << "\nabove.\n";
}

// The number of filters in words, as the page's prose writes numbers.
void FilterCount(std::ostream& out) {
  static const char* const kWords[] = {"no",    "one",    "two",    "three",    "four",     "five",    "six",
                                       "seven", "eight",  "nine",   "ten",      "eleven",   "twelve",  "thirteen",
                                       "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  const size_t n = fx::FilterListEffects().size();
  if (n < std::size(kWords)) out << kWords[n] << "\n";
  else out << n << "\n";
}

// The filters' names in the window's list, in brackets.
void FilterNames(std::ostream& out) {
  out << ".RB (";
  const auto& filters = fx::FilterListEffects();
  for (size_t i = 0; i < filters.size(); ++i) out << (i ? " \", \" " : " ") << Argument(filters[i]->listItem);
  out << " )\n";
}

const std::map<std::string, std::function<void(std::ostream&)>>& Parts() {
  static const std::map<std::string, std::function<void(std::ostream&)>> parts = {
      {"fx-synopsis-options", SynopsisOptions}, {"fx-synopsis-switches", SynopsisSwitches},
      {"fx-effects", Effects},                  {"fx-effect-options", EffectOptions},
      {"filter-count", FilterCount},            {"filter-names", FilterNames},
  };
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orlena-man-page-rows TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string kDirective = ".\\\" table: ";
  std::ostringstream page;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind(kDirective, 0) != 0) {
      page << line << "\n";
      continue;
    }
    const auto part = Parts().find(line.substr(kDirective.size()));
    if (part == Parts().end()) {
      std::cerr << argv[1] << ":" << number << ": no part of the table is called '"
                << line.substr(kDirective.size()) << "'\n";
      return 1;
    }
    part->second(page);
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
