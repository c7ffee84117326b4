#pragma once
// One row per measured operation, printed as a single Markdown table.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr double kNone = -1.0;  // no such measurement for this row

struct Row {
  Row(std::string op, std::string imageSize) : operation(std::move(op)), size(std::move(imageSize)) {}
  std::string operation;
  std::string size;
  double oursMs = kNone;
  double plainMs = kNone;  // the literal per-pixel form, where one exists
  std::string peer;        // what the peer column measured
  double peerMs = kNone;
  std::string goal;        // empty: no goal for this row
  bool met = true;         // only read when there is a goal
};

class Table {
 public:
  void Add(Row row);
  // Appended to the operation of every row added from now on, e.g.
  // ", 2 threads" when the rows run at several worker counts.
  void LabelRows(std::string suffix) { suffix_ = std::move(suffix); }
  // A remark printed under the table, e.g. an output that differs from plain.
  void Note(std::string text);
  void Print(std::FILE* out) const;
  int Missed() const;

 private:
  std::vector<Row> rows_;
  std::vector<std::string> notes_;
  std::string suffix_;
};

}  // namespace bench
