/*
 * Flattens Qt's accessibility interfaces into plain strings and lists of objects that a test can
 * compare. Lookups start from a QObject or from the application itself, and a missing interface
 * gives an empty result instead of a failure.
 */
#include "tests/support/accessibility_tree.h"

#include <QApplication>
#include <QWidget>

namespace testing_support {

Spoken SpokenFor(QObject* object) {
  Spoken spoken;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  if (!iface) return spoken;
  spoken.role = iface->role();
  spoken.name = iface->text(QAccessible::Name).toStdString();
  spoken.description = iface->text(QAccessible::Description).toStdString();
  for (const auto& [label, relation] : iface->relations(QAccessible::Label)) {
    // With several labels the last one that is not null wins.
    if (label) spoken.label = label->text(QAccessible::Name).toStdString();
  }
  return spoken;
}

std::vector<QObject*> WindowsOnTheBus() {
  std::vector<QObject*> windows;
  QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
  for (int i = 0; application && i < application->childCount(); ++i) {
    if (QAccessibleInterface* child = application->child(i)) windows.push_back(child->object());
  }
  return windows;
}

namespace {

void Collect(QAccessibleInterface* parent, std::vector<QObject*>& found) {
  for (int i = 0; i < parent->childCount(); ++i) {
    QAccessibleInterface* child = parent->child(i);
    if (!child) continue;
    // The parent goes in before its own children, which makes the order depth first. An interface
    // that stands for no QObject adds a null pointer, so callers must check the entries.
    found.push_back(child->object());
    Collect(child, found);
  }
}

}  // namespace

std::vector<QObject*> AccessibleDescendants(QWidget* window) {
  std::vector<QObject*> found;
  if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window)) Collect(root, found);
  return found;
}

}  // namespace testing_support
