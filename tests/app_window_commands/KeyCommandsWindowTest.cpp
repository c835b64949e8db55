// The keyboard commands sent as key presses to the active window: each reaches its
// handler, keypad digits do nothing, steps stop at the bounds, the FFT size cycles and the
// resets ask first.
#include "tests/support/window/FormFixture.h"
#include "controls/ControlRules.h"
#include "tests/app_window_commands/KeyEvents.h"
#include "tests/support/Signals.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wav.h"

#include "app/widgets/CaptionPanel.h"
#include "app/logic/ControlSteps.h"
#include "app/widgets/FloatTrackBar.h"
#include "app/logic/ParameterResets.h"
#include "app/widgets/PictureButton.h"
#include "app/widgets/ToggleSwitch.h"

#include "audio/include/bass.h"
#include "dsp/ReduceParams.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <string>

using namespace corvanel;
using corvanel::dialogs::PromptAnswer;
using corvanel::dialogs::PromptIcon;

namespace {

// Counts the key presses that reach a widget after the application's filters.
class KeyPressCounter : public QObject {
  public:
    // Count of key presses that reached the watched widget; each counter starts at zero, so a test
    // reads it right after its one press.
    int presses = 0;

  protected:
    // Counts only KeyPress events, not releases. It returns false, so the event still goes on to
    // the widget; the filter only watches and never changes what the box receives.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }
};

// The rule's question is a UTF-8 string_view that need not end in a null, so its explicit size is
// passed. The result compares directly with the questions the prompts object recorded.
QString Question(ResetGroup group) {
    const std::string_view q = ResetRuleOf(group).question;
    return QString::fromUtf8(q.data(), qsizetype(q.size()));
}

// Mid-range values, so that a step either way is visible.
void PutStepControlsMidway(TForm1& form) {
    // The handler test works out its expected results from exactly these numbers (30, 20, 0, 0, 0,
    // 2.5, 4.0), so a change here must be matched in the barValue arguments below.
    form.TrackAParam->SetValue(30);
    form.TrackPParam->SetValue(20);
    form.TrackPanPot->SetValue(0);
    form.SpinKeyChange->setValue(0);
    form.TrackTempo->SetValue(0);
    form.Freqbar1->SetValue(2.5f);
    form.Freqbar2->SetValue(4.0f);
}

// One instance per entry of KeyActions(); the parameter is an index into that table.
class EveryCommand : public CommandTest, public ::testing::WithParamInterface<std::size_t> {
  protected:
    const KeyAction& Action() const { return KeyActions()[GetParam()]; }
};

// The key press goes to the widget that has the focus, here the path box: the command still
// runs first, and the text box does not see the key.
TEST_P(EveryCommand, ReachesItsHandler) {
    const KeyAction& action = Action();
    const KeyHandler handler = action.handler;
    PutStepControlsMidway(*form);
    const corvanel::test::TempFolder dir;
    // Pause and both loop ends are the commands that need a stream already playing before the key
    // is sent.
    const bool loop =
        handler == KeyHandler::LoopAButtonClick || handler == KeyHandler::LoopBButtonClick;
    if (handler == KeyHandler::Button4Click || loop) {
        // Pausing and the loop's ends need something playing.
        corvanel::test::WriteWav(dir / "pause.wav",
                                 corvanel::test::StereoSines(3 * 44100, 44100, 440, 660, 8000), 2,
                                 44100);
        // The file holds three seconds of stereo sine at 44100 Hz. Putting its path in the box and
        // calling the play handler starts playback the same way a click would.
        form->Edit1->setText(QString::fromStdString((dir / "pause.wav").string()));
        form->ProcessingButtonClick(form->ProcessingButton);
        ASSERT_EQ(BASS_ChannelIsActive(form->dwOutStream()), BASS_ACTIVE_PLAYING);
        // B needs playback past the shortest loop.
        for (int i = 0; i < 2000 && form->Chain().PlayingSeconds() < 2 * kMinLoopSeconds; ++i)
            QTest::qWait(5);
    }
    // The path box takes the focus so the key press is delivered to it first; the command must
    // still run and the box must stay unchanged.
    form->Edit1->setFocus();
    const QString pathBefore = form->Edit1->text();
    // State is recorded before the press: the toggle checks prove a flip against these values, and
    // the FFT check expects the index after fftBefore.
    const bool enableBefore = form->Switch1->IsChecked();
    const bool inverseBefore = form->Switch2->IsChecked();
    const bool stretcherBefore = form->SwitchStretcher->IsChecked();
    const bool softBefore = form->SwitchSoftMode->IsChecked();
    const int fftBefore = form->PopboxFFT->currentIndex();

    KeyPressCounter reachedTheBox;
    form->Edit1->installEventFilter(&reachedTheBox);

    // storedKey is the key code kept in the action table, turned into a key event on the focused
    // box.
    Press(form->Edit1, action.storedKey);

    // Zero presses means the command consumed the key before the box could see it.
    EXPECT_EQ(reachedTheBox.presses, 0);
    EXPECT_EQ(form->Edit1->text(), pathBefore);
    // For a step command, StepMoveFor names the control and the direction. The expected value is
    // the midway value plus or minus one range.step; for example, TrackAParam moved Right gives 30
    // + step.
    if (const std::optional<StepMove> move = StepMoveFor(handler)) {
        const StepControlRange& range = StepControlRangeOf(move->control);
        const double sign = move->direction == StepDirection::Right ? 1 : -1;
        // The sum is formed in double and then narrowed to float, matching the float the bar
        // stores, so the exact EXPECT_EQ holds.
        const auto barValue = [&](float midway) {
            return static_cast<float>(midway + sign * range.step);
        };
        switch (move->control) {
        case StepControl::TrackAParam:
            EXPECT_EQ(form->TrackAParam->Value(), barValue(30));
            EXPECT_EQ(form->Params().VRAParam.load(), double(barValue(30)));
            break;
        case StepControl::TrackPParam:
            EXPECT_EQ(form->TrackPParam->Value(), barValue(20));
            EXPECT_EQ(form->Params().VRPParam.load(), double(barValue(20)));
            break;
        case StepControl::TrackPanPot:
            EXPECT_EQ(form->TrackPanPot->Value(), barValue(0));
            EXPECT_EQ(form->Params().VRPanPot.load(), double(barValue(0)));
            break;
        case StepControl::SpinKeyChange:
            // The spin starts at 0 and is compared with the sign alone, so this check expects a
            // key step of exactly 1: Right gives 1, Left gives −1.
            EXPECT_EQ(form->SpinKeyChange->value(), sign);
            EXPECT_EQ(form->Params().VRKeyChange.load(), sign);
            break;
        case StepControl::TrackTempo:
            // Only the bar is checked here. One tempo step from 0 still leaves VRTempo at 0, as
            // the dead-zone test below shows.
            EXPECT_EQ(form->TrackTempo->Value(), barValue(0));
            break;
        case StepControl::Freqbar1:
            EXPECT_EQ(form->Freqbar1->Value(), barValue(2.5f));
            // The band edge is derived from the bar through BandEdgeFromBar, so this check passes
            // only if the key went through the change handler and not just the bar.
            EXPECT_EQ(form->Params().VRBand1.load(), BandEdgeFromBar(barValue(2.5f)));
            break;
        case StepControl::Freqbar2:
            EXPECT_EQ(form->Freqbar2->Value(), barValue(4.0f));
            EXPECT_EQ(form->Params().VRBand2.load(), BandEdgeFromBar(barValue(4.0f)));
            break;
        }
        // Step commands end here, so the reset and handler switch below is never reached for them.
        return;
    }
    // For a reset command, the check is that exactly one question was asked, the one belonging to
    // its group, with the Information icon. The values themselves are covered by the other tests.
    if (const std::optional<ResetGroup> group = ResetGroupFor(handler)) {
        EXPECT_EQ(prompts->asked, QStringList{Question(*group)});
        EXPECT_EQ(prompts->icons.value(0), PromptIcon::Information);
        return;
    }
    switch (handler) {
    case KeyHandler::Button1Click:
        // The open command must open exactly one dialog.
        EXPECT_EQ(prompts->openDialogs, 1);
        break;
    case KeyHandler::Button2Click:
    case KeyHandler::Button5Click:
        // Without an output file both ask for one first (or say why they cannot).
        EXPECT_EQ(
            static_cast<int>(prompts->requests.size()) + errors.size() + prompts->shown.size(), 1);
        break;
    case KeyHandler::ProcessingButtonClick:
        // An empty path is no file any opener takes.
        EXPECT_EQ(errors, QStringList{QStringLiteral("対応していないファイル形式です")});
        break;
    case KeyHandler::Button4Click:
        // The pause key must move the playing stream to the paused state.
        EXPECT_EQ(BASS_ChannelIsActive(form->dwOutStream()), BASS_ACTIVE_PAUSED);
        break;
    case KeyHandler::AcbEnableExecute:
        // Each toggle must flip its switch, and the live parameter must follow the switch's new
        // state.
        EXPECT_NE(form->Switch1->IsChecked(), enableBefore);
        EXPECT_EQ(form->Params().VREnable.load(), form->Switch1->IsChecked());
        break;
    case KeyHandler::AcbInverseExecute:
        EXPECT_NE(form->Switch2->IsChecked(), inverseBefore);
        EXPECT_EQ(form->Params().VRInverse.load(), form->Switch2->IsChecked());
        break;
    case KeyHandler::AcbStretcherExecute:
        EXPECT_NE(form->SwitchStretcher->IsChecked(), stretcherBefore);
        break;
    case KeyHandler::AcbSoftModeExecute:
        EXPECT_NE(form->SwitchSoftMode->IsChecked(), softBefore);
        // Soft mode is on exactly when the switch is checked, in either direction.
        EXPECT_EQ(form->Params().VRMode.load() == ReduceMode::Soft,
                  form->SwitchSoftMode->IsChecked());
        break;
    case KeyHandler::LoopAButtonClick:
        EXPECT_TRUE(form->Loop().A().has_value());
        EXPECT_TRUE(form->LoopAButton->isChecked());
        break;
    case KeyHandler::LoopBButtonClick:
        EXPECT_TRUE(form->Loop().Looping());
        EXPECT_TRUE(form->LoopBButton->isChecked());
        break;
    case KeyHandler::AcbFFTSizeExecute:
        // The index steps through three entries and wraps, for example 2 → 0, and VRFFTPoint must
        // match the size of the new index.
        EXPECT_EQ(form->PopboxFFT->currentIndex(), (fftBefore + 1) % 3);
        EXPECT_EQ(form->Params().VRFFTPoint.load(),
                  FFTPointFromIndex(form->PopboxFFT->currentIndex()));
        break;
    default:
        // Any handler added to the key table without a case here fails, rather than passing
        // unchecked.
        ADD_FAILURE() << "no check for " << HandlerName(handler);
    }
}

// The range runs from 0 up to kKeyActionCount, excluding the end. Each case is named after its
// action string, so those strings must be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(All, EveryCommand, ::testing::Range<std::size_t>(0, kKeyActionCount),
                         [](const ::testing::TestParamInfo<std::size_t>& p) {
                             return std::string(KeyActions()[p.param].action);
                         });

// Keypad digits carry the same Qt key as the top-row digits but with KeypadModifier and the keypad
// scan code. With Ctrl or Ctrl+Shift, none of them may step a control or ask a reset.
TEST_F(CommandTest, KeypadDigitsRunNoCommand) {
    PutStepControlsMidway(*form);
    for (int d = 0; d <= 9; ++d) {
        // XKB codes of the keypad digits 0 .. 9.
        static constexpr quint32 kKeypad[10] = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};
        const quint32 scan = kKeypad[d];
        for (Qt::KeyboardModifiers mods :
             {Qt::ControlModifier | Qt::KeypadModifier,
              Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier}) {
            // Two modifier sets for each of ten digits make 20 presses in all.
            Press(form.get(), RealKey{Qt::Key_0 + d, mods, scan});
        }
    }
    // Every control still holds its midway value and no question was asked, so neither a step
    // command nor a reset command ran.
    EXPECT_EQ(form->TrackAParam->Value(), 30.0f);
    EXPECT_EQ(form->TrackPParam->Value(), 20.0f);
    EXPECT_EQ(form->TrackPanPot->Value(), 0.0f);
    EXPECT_EQ(form->SpinKeyChange->value(), 0.0);
    EXPECT_EQ(form->TrackTempo->Value(), 0.0f);
    EXPECT_TRUE(prompts->asked.isEmpty());
}

TEST_F(CommandTest, KeysOfAnInactiveWindowRunNoCommand) {
    PutStepControlsMidway(*form);
    QWidget other;
    other.show();
    // The assertion makes sure the other window really is active before the press, so a pass
    // cannot come from sending the key while the form still has focus.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Ctrl+2 is the key that raises AParam when the form is active; here it must leave 30
    // unchanged.
    Press(form->Edit1, uint16_t(kKeyCtrl | '2'));
    EXPECT_EQ(form->TrackAParam->Value(), 30.0f);
}

// One bound case: the control, its start value, the key code, how many times it is pressed, and
// the exact float expected at the end.
struct BoundCase {
    const char* name;
    StepControl control;
    float start;
    uint16_t key;
    int presses;
    float expected;
};

class StepBounds : public CommandTest, public ::testing::WithParamInterface<BoundCase> {};

// The spin box's double is narrowed to float so that every control compares the same way. The
// final return 0 is reached only for a value outside the enum.
float ValueOf(const TForm1& form, StepControl control) {
    switch (control) {
    case StepControl::TrackAParam:
        return form.TrackAParam->Value();
    case StepControl::TrackPParam:
        return form.TrackPParam->Value();
    case StepControl::TrackPanPot:
        return form.TrackPanPot->Value();
    case StepControl::SpinKeyChange:
        return static_cast<float>(form.SpinKeyChange->value());
    case StepControl::TrackTempo:
        return form.TrackTempo->Value();
    case StepControl::Freqbar1:
        return form.Freqbar1->Value();
    case StepControl::Freqbar2:
        return form.Freqbar2->Value();
    }
    return 0;
}

// The spin box receives the float widened to double; the other controls take it as it is.
void SetValue(TForm1& form, StepControl control, float value) {
    switch (control) {
    case StepControl::TrackAParam:
        return form.TrackAParam->SetValue(value);
    case StepControl::TrackPParam:
        return form.TrackPParam->SetValue(value);
    case StepControl::TrackPanPot:
        return form.TrackPanPot->SetValue(value);
    case StepControl::SpinKeyChange:
        return form.SpinKeyChange->setValue(value);
    case StepControl::TrackTempo:
        return form.TrackTempo->SetValue(value);
    case StepControl::Freqbar1:
        return form.Freqbar1->SetValue(value);
    case StepControl::Freqbar2:
        return form.Freqbar2->SetValue(value);
    }
}

// The assertion checks that the control accepted the start exactly; a control that clamped or
// rounded the start would make the case meaningless. Every press goes to the form, and the result
// is compared as an exact float.
TEST_P(StepBounds, GuardOnTheValueAndLandOnTheBound) {
    const BoundCase& c = GetParam();
    SetValue(*form, c.control, c.start);
    ASSERT_EQ(ValueOf(*form, c.control), c.start);
    for (int i = 0; i < c.presses; ++i)
        Press(form.get(), c.key);
    EXPECT_EQ(ValueOf(*form, c.control), c.expected);
}

// Combines the Ctrl flag with a character, as in Ctrl('3').
constexpr uint16_t Ctrl(char c) {
    return uint16_t(kKeyCtrl | c);
}

// log10 of 200, about 2.301: a Freqbar1 start that does not lie on a whole step.
const float kLowEdge = std::log10(200.0f);

// Cases starting off the grid must land exactly on the bound: PParam at 1.5 goes down to 1 and
// then stays there; PanPot at 19.5 reaches 20 after two presses; tempo at −0.29 reaches −0.301.
// The tempo and band expectations repeat the control's own arithmetic, for example
// float(float(0.02) + 0.02) after two steps, and kLowEdge + 0.1 added in double.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepBounds,
    ::testing::Values(
        BoundCase{"AParamAtZeroStays", StepControl::TrackAParam, 0, Ctrl('1'), 1, 0},
        BoundCase{"AParamAt70Stays", StepControl::TrackAParam, 70, Ctrl('2'), 1, 70},
        BoundCase{"PParamLandsOnOne", StepControl::TrackPParam, 1.5f, Ctrl('3'), 1, 1},
        BoundCase{"PParamThenStays", StepControl::TrackPParam, 1.5f, Ctrl('3'), 2, 1},
        BoundCase{"PanPotLandsOn20", StepControl::TrackPanPot, 19.5f, Ctrl('6'), 2, 20},
        BoundCase{"KeyAt7Stays", StepControl::SpinKeyChange, 7, Ctrl('8'), 1, 7},
        BoundCase{"KeyFromZeroDown", StepControl::SpinKeyChange, 0, Ctrl('7'), 1, -1},
        BoundCase{"TempoOneStepFaster", StepControl::TrackTempo, 0, Ctrl('0'), 1, 0.02f},
        BoundCase{"TempoTwoStepsFaster", StepControl::TrackTempo, 0, Ctrl('0'), 2,
                  float(float(0.02) + 0.02)},
        BoundCase{"TempoLandsOnMinimum", StepControl::TrackTempo, -0.29f, Ctrl('9'), 1, -0.301f},
        BoundCase{"LowEdgeOneStepRight", StepControl::Freqbar1, kLowEdge, uint16_t(kKeyCtrl | 0x73),
                  1, float(double(kLowEdge) + 0.1)},
        BoundCase{"HighEdgeAtMinimumStays", StepControl::Freqbar2, 1, uint16_t(kKeyCtrl | 0x74), 1,
                  1}),
    [](const ::testing::TestParamInfo<BoundCase>& p) { return std::string(p.param.name); });

// The first Ctrl+0 moves the tempo bar to 0.02, but its 4.7 % lies inside the dead zone, so
// VRTempo stays 0. The second step, 9.65 %, lies outside it.
TEST_F(CommandTest, ATempoStepInsideTheDeadZoneIsNoChangeTheNextIs) {
    Press(form.get(), Ctrl('0'));
    EXPECT_EQ(form->Params().VRTempo.load(), 0.0); // 10^0.02: +4.7 %
    Press(form.get(), Ctrl('0'));
    EXPECT_NEAR(form->Params().VRTempo.load(), 9.65, 0.01); // 10^0.04
}

// The start is recorded so the test can check that three presses come back to the same index and
// size.
TEST_F(CommandTest, ThreeFftSizeStepsReturnToTheStart) {
    const int start = form->PopboxFFT->currentIndex();
    const std::int32_t startPoints = form->Params().VRFFTPoint.load();
    QList<std::int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        Press(form.get(), uint16_t(kKeyCtrl | 0x76));
        seen << form->Params().VRFFTPoint.load();
    }
    EXPECT_EQ(form->PopboxFFT->currentIndex(), start);
    EXPECT_EQ(form->Params().VRFFTPoint.load(), startPoints);
    // All three sizes must be distinct; a cycle that repeated one size would fail here.
    EXPECT_EQ(QSet<std::int32_t>(seen.begin(), seen.end()).size(), 3); // all three sizes
    // Adding Shift must still advance the size by one step.
    Press(form.get(), uint16_t(kKeyCtrl | kKeyShift | 0x76));          // the same command
    EXPECT_EQ(form->PopboxFFT->currentIndex(), (start + 1) % 3);
}

// Ctrl+Shift+7 and Ctrl+Shift+8 both ask the key question. With the prompt answer left as the
// fixture sets it, the spin box and VRKeyChange both keep 3.
TEST_F(CommandTest, AKeyResetAnsweredNoChangesNothing) {
    form->SpinKeyChange->setValue(3);
    for (char digit : {'7', '8'}) {
        // The list is cleared so that each digit's question is checked on its own.
        prompts->asked.clear();
        Press(form.get(), uint16_t(kKeyCtrl | kKeyShift | digit));
        EXPECT_EQ(prompts->asked, QStringList{QStringLiteral("キーを初期値に戻しますか？")});
        EXPECT_EQ(form->SpinKeyChange->value(), 3.0);
        EXPECT_EQ(form->Params().VRKeyChange.load(), 3.0);
    }
}

struct ResetCase {
    const char* name;
    ResetGroup group;
    PromptAnswer answer;
};

class PanelResets : public CommandTest, public ::testing::WithParamInterface<ResetCase> {};

// Clicked with the mouse on the caption panel; anything but No restores the default and the
// change handler applies it.
TEST_P(PanelResets, ClickAsksThenRestoresUnlessNo) {
    // Every control is moved off its default first. This makes a restore visible, and it shows
    // that groups other than the clicked one are left alone.
    const ResetCase& c = GetParam();
    form->TrackAParam->SetValue(12);
    form->TrackPParam->SetValue(44);
    form->TrackPanPot->SetValue(-7);
    form->SpinKeyChange->setValue(5);
    form->TrackTempo->SetValue(0.2f);
    form->Freqbar1->SetValue(1.5f);
    form->Freqbar2->SetValue(3.5f);
    // The answer the prompts object returns to the reset's question.
    prompts->answer = c.answer;

    // The rule stores the panel's object name, converted here with its explicit length; the click
    // must land on that panel.
    corvanel::window::CaptionPanel* panel =
        form->findChild<corvanel::window::CaptionPanel*>(QString::fromLatin1(
            ResetRuleOf(c.group).panel.data(), qsizetype(ResetRuleOf(c.group).panel.size())));
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, 10));

    EXPECT_EQ(prompts->asked, QStringList{Question(c.group)});
    // Yes and Other both restore the default; only No keeps the changed values.
    const bool restored = c.answer != PromptAnswer::No;
    // For the clicked group, when restored, the control must equal the rule's first target value
    // and the parameter must equal paramOfDefault, for example 60 for AParam. Every other group
    // must keep its changed value.
    const auto expect = [&](ResetGroup group, float changed, float actual, double param,
                            double paramOfDefault) {
        const ResetRule& rule = ResetRuleOf(group);
        if (restored && group == c.group) {
            EXPECT_EQ(actual, rule.targets[0].value) << rule.panel;
            EXPECT_EQ(param, paramOfDefault) << rule.panel;
        } else {
            EXPECT_EQ(actual, changed) << rule.panel;
        }
    };
    expect(ResetGroup::AParam, 12, form->TrackAParam->Value(), form->Params().VRAParam.load(), 60);
    expect(ResetGroup::PParam, 44, form->TrackPParam->Value(), form->Params().VRPParam.load(), 30);
    expect(ResetGroup::PanPot, -7, form->TrackPanPot->Value(), form->Params().VRPanPot.load(), 0);
    expect(ResetGroup::KeyChange, 5, float(form->SpinKeyChange->value()),
           form->Params().VRKeyChange.load(), 0);
    expect(ResetGroup::Tempo, 0.2f, form->TrackTempo->Value(), form->Params().VRTempo.load(), 0);
    // The band rule has two targets, one for each bar, and restores the edges to about 200 and
    // 16500.
    if (restored && c.group == ResetGroup::Band) {
        EXPECT_EQ(form->Freqbar1->Value(), ResetRuleOf(ResetGroup::Band).targets[0].value);
        EXPECT_EQ(form->Freqbar2->Value(), ResetRuleOf(ResetGroup::Band).targets[1].value);
        EXPECT_NEAR(form->Params().VRBand1.load(), 200, 0.01);
        EXPECT_NEAR(form->Params().VRBand2.load(), 16500, 0.01);
    } else {
        EXPECT_EQ(form->Freqbar1->Value(), 1.5f);
        EXPECT_EQ(form->Freqbar2->Value(), 3.5f);
    }
}

// The cases cover Yes, No and Other; AParam and Band each have both a Yes and a No case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelResets,
    ::testing::Values(ResetCase{"AParamYes", ResetGroup::AParam, PromptAnswer::Yes},
                      ResetCase{"AParamNo", ResetGroup::AParam, PromptAnswer::No},
                      ResetCase{"PParamYes", ResetGroup::PParam, PromptAnswer::Yes},
                      ResetCase{"PanPotClosedOtherwise", ResetGroup::PanPot, PromptAnswer::Other},
                      ResetCase{"KeyYes", ResetGroup::KeyChange, PromptAnswer::Yes},
                      ResetCase{"TempoYes", ResetGroup::Tempo, PromptAnswer::Yes},
                      ResetCase{"BandYes", ResetGroup::Band, PromptAnswer::Yes},
                      ResetCase{"BandNo", ResetGroup::Band, PromptAnswer::No}),
    [](const ::testing::TestParamInfo<ResetCase>& p) { return std::string(p.param.name); });

} // namespace
