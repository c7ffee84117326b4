/*
 * Stores each setting as raw bytes under its key in a per-user native-format QSettings store,
 * opened afresh by every call, so calls share no object.
 */
#include "platform/settings.h"

#include <QSettings>

std::string ReadSetting(const std::string& key) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, "corvish-orlena", "orlena");
  return store.value(QString::fromStdString(key)).toByteArray().toStdString();
}

void WriteSetting(const std::string& key, const std::string& value) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, "corvish-orlena", "orlena");
  store.setValue(QString::fromStdString(key), QByteArray::fromStdString(value));
  // Writes the value out now instead of leaving that to the end of `store`'s life.
  store.sync();
}
