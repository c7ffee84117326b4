#pragma once
// The program as a screen reader meets it, read through Qt's own
// accessibility interfaces in-process: what the desktop's accessibility bus
// would carry.
#include <QAccessible>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace testing_support {

// What a screen reader says for one control.
struct Spoken {
  QAccessible::Role role = QAccessible::NoRole;
  std::string name;
  std::string description;
  std::string label;  // the text of the label the control is labelled by, if any
};

Spoken SpokenFor(QObject* object);

// The objects of the windows the application puts on the bus, one for each
// top-level window.
std::vector<QObject*> WindowsOnTheBus();

// Every object below `window` in the accessibility tree, depth first.
std::vector<QObject*> AccessibleDescendants(QWidget* window);

}  // namespace testing_support
