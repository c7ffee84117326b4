/*
 * Gathers benchmark rows and remarks and prints them as one aligned Markdown table. A row takes
 * the label suffix in force when it is added, so the label has to be set before the rows it marks.
 * Printing turns all cells into text first, since column widths depend on the longest cell.
 */
#include "bench/table.h"

#include <algorithm>
#include <array>

namespace bench {
namespace {

// A negative time means not measured and leaves the cell blank. Decimals shrink as times grow:
// 5.25 prints as 5.250, 150 as 150.0.
std::string Ms(double ms) {
  if (ms < 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, ms < 0.1 ? "%.4f" : ms < 10 ? "%.3f" : ms < 100 ? "%.2f" : "%.1f", ms);
  return text;
}

// How many times longer `other` takes than ours: above 1 means we are faster.
std::string Ratio(double other, double ours) {
  // Zero for ours is refused too, as it is the divisor; 30 against 20 gives 1.50x.
  if (other < 0 || ours <= 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", other / ours);
  return text;
}

}  // namespace

void Table::Add(Row row) {
  row.operation += suffix_;
  rows_.push_back(std::move(row));
}

void Table::Note(std::string text) { notes_.push_back(std::move(text)); }

int Table::Missed() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                        [](const Row& r) { return !r.goal.empty() && !r.met; }));
}

void Table::Print(std::FILE* out) const {
  constexpr int kColumns = 10;
  using Line = std::array<std::string, kColumns>;
  std::vector<Line> lines;
  lines.push_back({"operation", "size", "ours ms", "plain ms", "plain/ours", "peer", "peer ms",
                   "peer/ours", "goal", "goal met"});
  for (const Row& r : rows_) {
    lines.push_back({r.operation, r.size, Ms(r.oursMs), Ms(r.plainMs), Ratio(r.plainMs, r.oursMs),
                     r.peer, Ms(r.peerMs), Ratio(r.peerMs, r.oursMs), r.goal,
                     r.goal.empty() ? "" : r.met ? "met" : "MISSED"});
  }
  std::array<std::size_t, kColumns> width{};
  for (const Line& l : lines)
    for (int c = 0; c < kColumns; ++c) width[c] = std::max(width[c], l[c].size());
  // Numbers line up on the right, text on the left.
  const std::array<bool, kColumns> right{false, false, true, true, true, false, true, true, false, false};
  auto print = [&](const Line& l) {
    std::fputs("|", out);
    for (int c = 0; c < kColumns; ++c)
      std::fprintf(out, right[c] ? " %*s |" : " %-*s |", static_cast<int>(width[c]), l[c].c_str());
    std::fputs("\n", out);
  };
  print(lines[0]);
  std::fputs("|", out);
  // The dashes plus one closing character fill the cell's width and its two spaces; a closing
  // colon makes Markdown align right.
  for (int c = 0; c < kColumns; ++c)
    std::fprintf(out, "%s%s|", std::string(width[c] + 1, '-').c_str(), right[c] ? ":" : "-");
  std::fputs("\n", out);
  for (std::size_t i = 1; i < lines.size(); ++i) print(lines[i]);
  // The first note's leading newline leaves the blank line that ends the table.
  for (const std::string& n : notes_) std::fprintf(out, "\n%s", n.c_str());
  if (!notes_.empty()) std::fputs("\n", out);
}

}  // namespace bench
