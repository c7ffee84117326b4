// GoogleTest main for tests that need the window system (offscreen is fine).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTextCodec>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // What a test remembers (the dialogs' last folder) goes to a configuration
  // folder of its own, not the user's, and no other test process sees it.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  // Likewise the Trash, where a save puts the photo it replaces: a home of
  // its own on the mount of the test's temporary folders, so that the
  // desktop's trash of that home takes it and not the user's.
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
  QApplication app(argc, argv);
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
