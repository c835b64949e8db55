// One window: a second start of the program hands its file to the running window and ends;
// the files chosen are offered again, newest first, after a restart too.
#include "tests/app_window/LifecycleFixture.h"

#include "app/window/SingleInstance.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>

#include <chrono>
#include <fstream>
#include <thread>

using namespace corvanel::window;
using namespace std::chrono_literals;

namespace {

class OneWindow : public LifecycleTest {
  protected:
    QString File(const std::string& name) const {
        std::ofstream(Folder() / name, std::ios::binary) << name;
        return QString::fromStdString((Folder() / name).string());
    }
};

TEST_F(OneWindow, ASecondStartHandsItsFileToTheRunningWindowAndEnds) {
    Open();
    InstanceServer server([this](const QString& file) { form->OpenHandedFile(file); });
    ASSERT_TRUE(server.Listen());
    const QString song = File("handed.wav");

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    // Were it to open a window of its own, it would leave this settings file behind.
    const auto ownSettings = Folder() / "second.ini";
    environment.insert(QStringLiteral("CORVANEL_SETTINGS"),
                       QString::fromStdString(ownSettings.string()));
    second.setProcessEnvironment(environment);
    // A name relative to where it was started reaches the window as a whole path.
    second.setWorkingDirectory(QString::fromStdString(Folder().string()));
    second.start(QStringLiteral(CORVANEL_PROGRAM), {QStringLiteral("handed.wav")});
    ASSERT_TRUE(second.waitForStarted());
    // The window answers through the event loop, so it must keep running meanwhile.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (second.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Edit1->text(), song);
    EXPECT_FALSE(std::filesystem::exists(ownSettings));
}

TEST_F(OneWindow, NoRunningWindowMeansThisStartIsTheFirst) {
    EXPECT_FALSE(HandToRunningInstance(QStringLiteral("/x.wav"), 500));
}

TEST_F(OneWindow, RecentFilesAreOfferedNewestFirstAfterARestart) {
    const QString a = File("a.wav"), b = File("b.wav"), c = File("c.wav");
    Open();
    const QString missing = QString::fromStdString((Folder() / "missing.wav").string());
    for (const QString& path : {a, b, missing, c, a})
        form->ChooseSourcePath(path);
    EXPECT_EQ(form->RecentFiles(), QStringList({a, c, b}));
    Reopen();
    ASSERT_EQ(form->RecentFiles(), QStringList({a, c, b}));

    const QList<QAction*> items = form->RecentMenu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2]->text(), b);
    items[2]->trigger();
    EXPECT_EQ(form->Edit1->text(), b);
    EXPECT_EQ(form->RecentFiles(), QStringList({b, a, c}));
}

} // namespace
