/*
 * Checks the about box, the help question and the message dialog through their entry functions and
 * widgets. Test doubles record link openings and yes/no prompts in place of a browser and message
 * boxes. ShowAndClose queues a timer that fires inside the dialog's modal loop, records its
 * placement and owner, and closes it, which lets the blocking entry functions return. The last
 * test reads the installed HTML manual whose path is set at build time.
 */
#include "app/dialogs/DialogEntries.h"
#include "tests/app_dialogs/DialogTestSupport.h"
#include "app/widgets/LinkLabel.h"
#include "app/dialogs/TFormSendMessage.h"
#include "app/dialogs/TVersionDlg.h"
#include "app/widgets/WindowLook.h"

#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace corvanel::dialogs {
namespace {

using corvanel::test::PromptCall;
using corvanel::test::ScriptedPrompts;
using test::RecordingOpener;

class Dialogs : public testing::Test {
  protected:
    // Runs before every test of this fixture and of the fixtures derived from it.
    void SetUp() override { test::TestApp(); }
};

// Hovered means underlined text in opaque blue; otherwise no underline and opaque black. Bold and
// italic are off either way.
void ExpectLook(const QLabel& label, bool hovered) {
    EXPECT_EQ(label.font().underline(), hovered);
    EXPECT_FALSE(label.font().bold());
    EXPECT_FALSE(label.font().italic());
    EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(),
              hovered ? 0xFF0000FFu : 0xFF000000u);
}

TEST_F(Dialogs, VersionLabelHoverUnderlinesInBlueAndRestoresPlainBlack) {
    QLabel versionLabel(QStringLiteral("Ver. 1.03"));
    QFont bold = versionLabel.font();
    // The label starts bold, so the test shows that hovering turns bold off rather than finding it
    // already off.
    bold.setBold(true);
    versionLabel.setFont(bold);
    VersionLabelHover(&versionLabel, true);
    ExpectLook(versionLabel, true);
    VersionLabelHover(&versionLabel, false);
    ExpectLook(versionLabel, false);
}

TEST_F(Dialogs, HomePageLinkHoversAndOpensThroughTheOpener) {
    RecordingOpener opener;
    TVersionDlg dialog(nullptr, opener);
    ExpectLook(*dialog.Label3, false);

    // Hover is driven by raw enter and leave events sent straight to the label, with no real
    // mouse.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(dialog.Label3, &enter);
    ExpectLook(*dialog.Label3, true);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(dialog.Label3, &leave);
    ExpectLook(*dialog.Label3, false);

    EXPECT_TRUE(opener.opened.empty());
    // A press and a release make one click, and exactly one opening is expected from it.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.Label3, &click);
    }
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], HomePageAddress());
}

// WCAG's relative luminance of a colour.
double Luminance(QRgb pixel) {
    // Converts an sRGB channel to linear light. For example, 128/255 ≈ 0.502 is above the 0.03928
    // knee, giving ((0.502 + 0.055) / 1.055)^2.4 ≈ 0.216.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
           0.0722 * channel(qBlue(pixel));
}

// The close button is read as text on its face: at least the 4.5:1 of body text, as drawn
// over the box's picture.
TEST_F(Dialogs, TheAboutBoxsCloseButtonReadsAsEnabled) {
    RecordingOpener opener;
    TVersionDlg dialog(nullptr, opener);
    dialog.setStyleSheet(window::WindowStyleSheet()); // as the program styles every window
    dialog.show();
    // grab renders the dialog into an image, so the pixels are what the style sheet actually
    // draws.
    const QImage image = dialog.grab().toImage();
    // Four pixels in from each side keep the button's border out of the sampled face.
    const QRect face = dialog.Button6->geometry().adjusted(4, 4, -4, -4);
    double darkest = 1.0, lightest = 0.0;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x) {
            const double l = Luminance(image.pixel(x, y));
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    // The contrast of the lightest pixel against the darkest; white on black would give 1.05 /
    // 0.05 = 21.
    EXPECT_GE((lightest + 0.05) / (darkest + 0.05), 4.5);
    EXPECT_TRUE(dialog.Button6->isEnabled());
}

TEST_F(Dialogs, VersionDialogShowsTheVersionSetAtCreation) {
    RecordingOpener opener;
    TVersionDlg dialog(nullptr, opener);
    // Size, title and the absent close box are all fixed at construction, and the title is checked
    // in Japanese.
    EXPECT_EQ(dialog.Label2->text(), QStringLiteral("1.03 (x64)"));
    EXPECT_EQ(dialog.size(), QSize(454, 280));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.Label4->text(),
              QStringLiteral("Built with Qt 6, FFmpeg, SoundTouch, SDL 2 and libsndfile."));
    EXPECT_TRUE(dialog.Label5->text().contains(QStringLiteral("GPL-3.0-or-later")));
}

// name becomes the suffix of the instance's test name; opened is how many addresses the opener
// must receive.
struct HelpCase {
    const char* name;
    bool answerYes;
    size_t opened;
};

class HelpQuestion : public Dialogs, public testing::WithParamInterface<HelpCase> {};

TEST_P(HelpQuestion, OpensTheManualOnlyOnYes) {
    ScriptedPrompts prompts;
    prompts.answer = GetParam().answerYes ? PromptAnswer::Yes : PromptAnswer::No;
    RecordingOpener opener;
    AskAndOpenHelp(nullptr, prompts, opener);
    // Exactly one yes/no question is asked, whatever the answer.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, PromptCall::Kind::Ask);
    EXPECT_EQ(prompts.calls[0].text, QStringLiteral("オンラインヘルプを開きますか？"));
    ASSERT_EQ(opener.opened.size(), GetParam().opened);
    if (GetParam().opened == 1) {
        EXPECT_EQ(opener.opened[0], ManualAddress());
        EXPECT_TRUE(opener.opened[0].toLocalFile().endsWith(QStringLiteral("/manual.html")));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, HelpQuestion,
                         testing::Values(HelpCase{"Yes", true, 1}, HelpCase{"NotYes", false, 0}),
                         [](const testing::TestParamInfo<HelpCase>& row) {
                             // Gives the instances readable names ending in /Yes and /NotYes.
                             return std::string(row.param.name);
                         });

// Opens a dialog through its entry function and looks at it while it is modal.
struct ShownDialog {
    QPoint position;
    QSize size;
    QWidget* parent = nullptr;
    bool modal = false;
    QPointer<QWidget> dialog;
};

ShownDialog ShowAndClose(const std::function<void()>& open) {
    ShownDialog seen;
    // With zero delay the timer fires only once an event loop runs, which is the dialog's own
    // modal loop started inside open(). The reference to seen stays valid because open() returns
    // before this function does.
    QTimer::singleShot(0, [&seen] {
        QWidget* dialog = QApplication::activeModalWidget();
        // With no modal widget, seen keeps its defaults and the caller's checks fail.
        if (dialog == nullptr)
            return;
        seen.position = dialog->geometry().topLeft();
        seen.size = dialog->size();
        seen.parent = dialog->parentWidget();
        seen.modal = dialog->isModal();
        // The QPointer becomes null once the dialog is deleted, which the caller checks after
        // closing it.
        seen.dialog = dialog;
        dialog->close();
    });
    open();
    return seen;
}

struct CentringCase {
    const char* name;
    std::function<void(QWidget*)> open;
    QPoint expected;
};

class Centring : public Dialogs, public testing::WithParamInterface<CentringCase> {};

TEST_P(Centring, DialogIsOwnedCentredModalAndReleased) {
    QWidget mainWindow;
    // With this fixed geometry, the dialog's top-left is the window's origin plus half the size
    // difference.
    mainWindow.setGeometry(100, 100, 600, 500);
    mainWindow.show();
    ASSERT_EQ(mainWindow.geometry(), QRect(100, 100, 600, 500));

    const ShownDialog seen = ShowAndClose([&] { GetParam().open(&mainWindow); });
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.parent, &mainWindow);
    EXPECT_EQ(seen.position, GetParam().expected);
    // Deletions queued with deleteLater run only here, so a dialog released on close is gone
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.dialog.isNull()) << "the dialog is released when it closes";
}

// Globals, so the lambdas in the test values can reach them without capturing anything; they last
// as long as the test program.
RecordingOpener centringOpener;
ScriptedPrompts centringPrompts;

INSTANTIATE_TEST_SUITE_P(
    Dialogs, Centring,
    testing::Values(
        // (600 - 454) / 2 = 73 and (500 - 280) / 2 = 110.
        CentringCase{"Version", [](QWidget* w) { ShowVersionDialog(w, centringOpener); },
                     QPoint(173, 210)},
        // (600 - 406) / 2 = 97 and (500 - 249) / 2 = 125.5, which rounds to the even 126.
        CentringCase{"SendMessage",
                     [](QWidget* w) {
                         // The endpoint is never contacted, because the dialog is closed without
                         // sending.
                         ShowSendMessageDialog(w, centringPrompts,
                                               {"http://127.0.0.1:9/", std::chrono::seconds(1)});
                     },
                     QPoint(197, 226)}),
    [](const testing::TestParamInfo<CentringCase>& row) { return std::string(row.param.name); });

TEST_F(Dialogs, EveryOpeningOfTheMessageDialogStartsEmpty) {
    ScriptedPrompts prompts;
    const MessageSenderSettings settings{"http://127.0.0.1:9/", std::chrono::seconds(1)};
    // Two openings: the second one shows whether text typed into the first survived.
    for (int opening = 0; opening < 2; ++opening) {
        QString memo = QStringLiteral("unset");
        QTimer::singleShot(0, [&memo] {
            auto* dialog = qobject_cast<TFormSendMessage*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            memo = dialog->Memo1->toPlainText();
            dialog->Memo1->setPlainText(QStringLiteral("typed but not sent"));
            // Button2 closes the dialog without sending, so no prompt may appear at all.
            dialog->Button2->click();
        });
        ShowSendMessageDialog(nullptr, prompts, settings);
        EXPECT_EQ(memo, QString()) << "opening " << opening;
    }
    EXPECT_TRUE(prompts.calls.empty());
}

TEST(Manual, InstalledPageHasTheSectionsAndRenderedTables) {
    QFile page(QStringLiteral(CORVANEL_MANUAL_HTML));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << CORVANEL_MANUAL_HTML;
    const QString html = QString::fromUtf8(page.readAll());
    // Each heading's text must appear, and the page must have at least one h2 carrying an id.
    for (const char* heading :
         {"Keyboard commands", "Settings file", "Troubleshooting", "Export", "Key and tempo"})
        EXPECT_TRUE(html.contains(QStringLiteral("<h2 id=")) &&
                    html.contains(QLatin1String(heading)))
            << heading;
    EXPECT_TRUE(html.contains(QStringLiteral("<table>")));
    // A line starting with a pipe and a space would be a Markdown table row left unconverted.
    EXPECT_FALSE(html.contains(QStringLiteral("\n| "))) << "a table was left as Markdown";
    static const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    // Every in-page anchor link must name an id that exists in the page.
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(target)))
            << "dangling link #" << target.toStdString();
    }
}

} // namespace
} // namespace corvanel::dialogs
