// The window's controls: places, sizes and captions; the ranges, steps and start values of
// those that carry a setting come from the table of controls.
#include "app/window/TForm1.h"

#include "app/widgets/Artwork.h"
#include "app/widgets/BusyIndicator.h"
#include "app/widgets/CalloutPanel.h"
#include "app/widgets/CaptionPanel.h"
#include "app/widgets/Decorations.h"
#include "app/widgets/Expander.h"
#include "app/widgets/FloatTrackBar.h"
#include "app/widgets/PaintBox.h"
#include "app/widgets/PictureButton.h"
#include "app/widgets/ToggleSwitch.h"
#include "app/widgets/WholeItemComboBox.h"
#include "app/widgets/WindowLook.h"

#include "controls/ControlTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <cmath>

using namespace corvanel::window;
using corvanel::ControlId;
using corvanel::ControlRowOf;

namespace {

// The window's widgets are built in code at fixed pixel rectangles, and each Build method stores
// its group in the form's members and routes the events the form needs through its event filter.
// Small helpers make labels, rendered art pictures, opacity effects and bars. The bar overload
// taking a ControlId reads range, start value, tick step and key step from the control table, and
// the FFT list, key-change spin box and stretcher switch also read their start values from it.
// Picture and caption members are not created on their own: they point at the parts owned by the
// composite buttons and panels.
QLabel* MakeLabel(const QString& text, QWidget* parent, const QRect& geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

// The art is rendered at the parent's device pixel ratio so it stays sharp on scaled screens.
// artSize may differ from the geometry: the banner has 61 pixels of art in a 60-pixel label, and
// top-left alignment cuts the extra row at the bottom.
QLabel* MakePicture(const QString& art, QWidget* parent, const QRect& geometry, QSize artSize) {
    auto* picture = new QLabel(parent);
    picture->setGeometry(geometry);
    picture->setPixmap(RenderArt(art, artSize, parent->devicePixelRatioF()));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

// The effect is parented to the widget, and setGraphicsEffect replaces and deletes any effect
// already set, so a widget carries one opacity at a time.
void SetOpacity(QWidget* widget, double opacity) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

// The range is set before the value, so the start value is given against the range it belongs to.
FloatTrackBar* MakeBar(Qt::Orientation orientation, FloatTrackBar::Kind kind, QWidget* parent,
                       const QRect& geometry, float min, float max, float value) {
    auto* bar = new FloatTrackBar(orientation, kind, parent);
    bar->setGeometry(geometry);
    bar->SetRange(min, max);
    bar->SetValue(value);
    return bar;
}

// A bar of the table of controls: its range, design value, step and key step.
FloatTrackBar* MakeBar(Qt::Orientation orientation, FloatTrackBar::Kind kind, QWidget* parent,
                       const QRect& geometry, ControlId id) {
    // The table holds doubles; they are narrowed to float for the bar.
    const corvanel::ControlRow& row = ControlRowOf(id);
    FloatTrackBar* bar =
        MakeBar(orientation, kind, parent, geometry, static_cast<float>(row.Range.Min),
                static_cast<float>(row.Range.Max), static_cast<float>(row.Design));
    // A step of zero or less leaves the bar's frequency as the bar has it. The key step is always
    // set.
    if (row.Range.Step > 0.0)
        bar->SetFrequency(static_cast<float>(row.Range.Step));
    bar->SetSmallChange(static_cast<float>(row.KeyStep));
    return bar;
}

// Twenty-two ideographic spaces: an empty caption strip that the title picture covers.
QString BlankCaption() {
    // Image3, placed in BuildPlayer, is the picture laid over this strip.
    return QString(22, QChar(0x3000));
}

} // namespace

// The banner spans the full client width. Like VersionLabel and Edit1, it sends its events to the
// form's event filter, and it accepts drops.
void TForm1::BuildHeader() {
    Image6 = MakePicture(QStringLiteral(":/art/banner.svg"), this, QRect(0, 0, ClientWidth, 60),
                         QSize(ClientWidth, 61));
    Image6->setAcceptDrops(true);
    Image6->installEventFilter(this);

    Line1 = new DashedLine(Qt::Horizontal, Look::DashedLine, this);
    Line1->setGeometry(0, 60, ClientWidth, 3);

    VersionLabel = MakeLabel(QStringLiteral("Ver 1.xx"), this, QRect(424, 11, 56, 17));
    VersionLabel->setCursor(Qt::PointingHandCursor);
    VersionLabel->installEventFilter(this);
    // The leave handler runs once now, so the label's first look is the one that handler sets.
    VersionLabelMouseLeave(VersionLabel);

    Button7 = new PictureButton(QStringLiteral(":/art/help.svg"), QSize(16, 16), QString(),
                                PictureButton::Placement::Centre, this);
    Button7->setGeometry(480, 9, 33, 21);
    Button7->setToolTip(QStringLiteral("オンラインヘルプ"));
    // Image8 and the other picture and caption members below point at widgets the button owns.
    Image8 = Button7->Picture();
    // The two header buttons are drawn at 60 percent opacity.
    SetOpacity(Button7, 0.6);

    Button6 = new PictureButton(QStringLiteral(":/art/message.svg"), QSize(16, 16),
                                QStringLiteral("一言メッセージ"), PictureButton::Placement::Left,
                                this, 4);
    Button6->setGeometry(416, 32, 97, 22);
    Image7 = Button6->Picture();
    Label18 = Button6->Caption();
    Label18->setFont(InterfaceFont(10));
    SetOpacity(Button6, 0.6);
}

// The source and destination rows share one column layout: picture tags at x 16, edits at 96 and
// buttons at 328, with rows 24 pixels apart.
void TForm1::BuildFileRows() {
    Image1 = MakePicture(QStringLiteral(":/art/tag-source.svg"), this, QRect(16, 72, 76, 20),
                         QSize(76, 20));
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(96, 72, 225, 21);
    Edit1->setAcceptDrops(true);
    Edit1->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("開く"), this);
    Button1->setGeometry(328, 72, 57, 21);

    Image2 = MakePicture(QStringLiteral(":/art/tag-destination.svg"), this, QRect(16, 96, 76, 20),
                         QSize(76, 20));
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(96, 96, 225, 21);
    // Edit2 is filled by ChooseOutput from the export state, so it is not typed into.
    Edit2->setReadOnly(true);
    Button2 = new QPushButton(QStringLiteral("保存先"), this);
    Button2->setGeometry(328, 96, 57, 21);

    Line2 = new DashedLine(Qt::Vertical, Look::DashedLine, this);
    Line2->setGeometry(392, 72, 9, 45);

    QualitySelecter = new WholeItemComboBox(this);
    QualitySelecter->setGeometry(400, 72, 68, 25);
    QualitySelecter->addItems(
        {QStringLiteral("高圧縮"), QStringLiteral("ノーマル"), QStringLiteral("低圧縮")});
    // Index 1 is the middle of the three quality entries; Button5Click copies the current index
    // into the export state when a run starts.
    QualitySelecter->setCurrentIndex(1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(399, 98, 70, 20);
    // The range of 0 to 100 matches SetProgress in the export view, which clamps a percent to that
    // range and rounds it.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Button5 = new PictureButton(QStringLiteral(":/art/export.svg"), QSize(35, 38), QString(),
                                PictureButton::Placement::Fill, this);
    Button5->setGeometry(472, 72, 41, 45);
    Button5->setToolTip(QStringLiteral("ファイルへ書き出す"));
    // Zero padding lets the 35 by 38 picture fill most of the 41 by 45 button.
    Button5->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    Image10 = Button5->Picture();
}

// The player's widgets are children of GroupBox1, so their rectangles are relative to it; only
// Image3 is placed on the form.
void TForm1::BuildPlayer() {
    GroupBox1 = new PictureGroupBox(BlankCaption(), 20, 150, this);
    GroupBox1->setGeometry(8, 128, 505, 113);

    Panel8 = new QFrame(GroupBox1);
    Panel8->setGeometry(24, 24, 73, 73);
    Panel8->setStyleSheet(
        QStringLiteral("QFrame { background: #000000; border: 1px solid #3A4A60; }"));
    PaintBox1 = new PaintBox(Panel8);
    PaintBox1->setGeometry(1, 1, 71, 71);

    VolumeBar = MakeBar(Qt::Vertical, FloatTrackBar::Kind::TrackBar, GroupBox1,
                        QRect(104, 24, 20, 73), ControlId::VolumeBar);
    // Attenuation: the loudest end at the top.
    VolumeBar->Slider()->setInvertedAppearance(true);
    // The controls are inverted along with the appearance, so keys and the wheel move the handle
    // the way it is drawn.
    VolumeBar->Slider()->setInvertedControls(true);
    VolumeBar->setToolTip(QStringLiteral("音量"));

    // The position bar does not come from the table: it starts with a range of 0 to 0 and a value
    // of 0. RewindPosition in the export view later sets it back to 0 or reruns its handler.
    TrackPosition = MakeBar(Qt::Horizontal, FloatTrackBar::Kind::TrackBar, GroupBox1,
                            QRect(136, 32, 345, 20), 0.0f, 0.0f, 0.0f);
    TrackPosition->SetTracking(false);
    TrackPosition->SetSmallChange(1.0f);
    TrackPosition->SetJumpOnClick(true);

    ProcessingButton =
        new PictureButton(QStringLiteral(":/art/play.svg"), QSize(24, 24), QStringLiteral("再生"),
                          PictureButton::Placement::Left, GroupBox1);
    ProcessingButton->setGeometry(136, 56, 105, 41);
    Image4 = ProcessingButton->Picture();
    Label15 = ProcessingButton->Caption();

    Button4 =
        new PictureButton(QStringLiteral(":/art/pause.svg"), QSize(24, 24),
                          QStringLiteral("一時停止"), PictureButton::Placement::Left, GroupBox1);
    Button4->setGeometry(248, 56, 121, 41);
    Image5 = Button4->Picture();
    Label16 = Button4->Caption();

    Label17 =
        MakeLabel(QStringLiteral("0:00:00"), GroupBox1, QRect(376, 56, 104, 41), Qt::AlignCenter);
    // The time text starts as 0:00:00 in a 24-point centred font.
    Label17->setFont(InterfaceFont(24));

    // The picture is parented to the form and sits at y 128, the group box's top edge, over the
    // blank caption.
    Image3 = MakePicture(QStringLiteral(":/art/player-title.svg"), this, QRect(32, 128, 145, 17),
                         QSize(145, 17));
}

// Everything but the header row is a child of the expander's content widget, so those rectangles
// are relative to it.
void TForm1::BuildReductionSettings() {
    Expander1 = new Expander(QStringLiteral("リデュース設定"), 224, this);
    Expander1->setGeometry(8, 248, 505, 249);
    QWidget* content = Expander1->Content();

    Switch1 = new ToggleSwitch(content);
    Switch1->setGeometry(24, 8, 41, 17);
    Label1 =
        MakeLabel(QStringLiteral("有効にする"), content, QRect(8, 24, 73, 17), Qt::AlignCenter);
    Switch2 = new ToggleSwitch(content);
    Switch2->setGeometry(24, 48, 41, 17);
    Label6 = MakeLabel(QStringLiteral("逆モード"), content, QRect(16, 64, 57, 17), Qt::AlignCenter);

    TrackAParam = MakeBar(Qt::Horizontal, FloatTrackBar::Kind::TrackBar, content,
                          QRect(88, 5, 121, 20), ControlId::TrackAParam);
    // Every caption panel here passes true except Panel5, the FFT caption, which has no reset
    // method in TForm1Commands.
    Panel1 = new CaptionPanel(QStringLiteral("Aパラメーター"), QStringLiteral("(左右の音量差判定)"),
                              CaptionPanel::Style::Callout, true, content);
    Panel1->setGeometry(88, 24, 121, 49);
    Label3 = Panel1->Title();
    Label2 = Panel1->Note();

    TrackPParam = MakeBar(Qt::Horizontal, FloatTrackBar::Kind::TrackBar, content,
                          QRect(216, 5, 121, 20), ControlId::TrackPParam);
    Panel2 = new CaptionPanel(QStringLiteral("Pパラメーター"), QStringLiteral("(左右の位相差判定)"),
                              CaptionPanel::Style::Callout, true, content);
    Panel2->setGeometry(216, 24, 121, 49);
    Label5 = Panel2->Title();
    Label4 = Panel2->Note();

    TrackPanPot = MakeBar(Qt::Horizontal, FloatTrackBar::Kind::TrackBar, content,
                          QRect(344, 5, 121, 20), ControlId::TrackPanPot);
    Panel3 = new CaptionPanel(QStringLiteral("定位"), QStringLiteral("(対象のパンポット)"),
                              CaptionPanel::Style::Callout, true, content);
    Panel3->setGeometry(344, 24, 121, 49);
    Label8 = Panel3->Title();
    Label7 = Panel3->Note();

    PopboxFFT = new WholeItemComboBox(content);
    PopboxFFT->setProperty("corvanelKind", "popup");
    PopboxFFT->setGeometry(24, 86, 145, 22);
    PopboxFFT->addItems({QStringLiteral("低精度 (8192 samples)"),
                         QStringLiteral("中精度 (16384 samples)"),
                         QStringLiteral("高精度 (32768 samples)")});
    // The table's design value for PopboxFFT is used as an item index, so it must name one of the
    // three entries added above.
    PopboxFFT->setCurrentIndex(static_cast<int>(ControlRowOf(ControlId::PopboxFFT).Design));
    Panel5 = new CaptionPanel(QStringLiteral("FFT処理点数"), QString(),
                              CaptionPanel::Style::Callout, false, content);
    Panel5->setGeometry(24, 112, 145, 33);
    Label9 = Panel5->Title();

    SpinKeyChange = new QDoubleSpinBox(content);
    SpinKeyChange->setGeometry(176, 88, 145, 22);
    // For example, a step of 1 gives -log10(1) = 0 decimals and a step of 0.1 gives 1. The step
    // must be positive for the logarithm to be defined.
    const corvanel::ControlRow& key = ControlRowOf(ControlId::SpinKeyChange);
    // As many decimals as the step has: none for whole semitones.
    SpinKeyChange->setDecimals(static_cast<int>(std::lround(-std::log10(key.Range.Step))));
    SpinKeyChange->setRange(key.Range.Min, key.Range.Max);
    // The arrow step is the row's KeyStep, the same field the bars take as their small change.
    SpinKeyChange->setSingleStep(key.KeyStep);
    SpinKeyChange->setValue(key.Design);
    SpinKeyChange->setAlignment(Qt::AlignCenter);
    Panel4 = new CaptionPanel(QStringLiteral("キーチェンジ (半音単位)"), QString(),
                              CaptionPanel::Style::Callout, true, content);
    Panel4->setGeometry(176, 112, 145, 33);
    Label10 = Panel4->Title();

    // Tempo uses the scroll-bar kind of FloatTrackBar and still takes its range and steps from the
    // table.
    TrackTempo = MakeBar(Qt::Horizontal, FloatTrackBar::Kind::ScrollBar, content,
                         QRect(328, 88, 145, 18), ControlId::TrackTempo);
    Panel6 = new CaptionPanel(QStringLiteral("テンポ"), QString(), CaptionPanel::Style::Callout,
                              true, content);
    Panel6->setGeometry(328, 112, 145, 33);
    Label11 = Panel6->Title();

    // The two band bars are thin scroll bars 16 pixels apart. Freqbar1 sits beside LOW and
    // Freqbar2 beside HIGH, and both are reset together by Panel7.
    Freqbar1 = MakeBar(Qt::Horizontal, FloatTrackBar::Kind::ThinScrollBar, content,
                       QRect(24, 160, 377, 9), ControlId::Freqbar1);
    Label13 = MakeLabel(QStringLiteral("LOW"), content, QRect(408, 153, 64, 17), Qt::AlignCenter);
    Freqbar2 = MakeBar(Qt::Horizontal, FloatTrackBar::Kind::ThinScrollBar, content,
                       QRect(24, 176, 377, 9), ControlId::Freqbar2);
    Label14 = MakeLabel(QStringLiteral("HIGH"), content, QRect(409, 172, 64, 17), Qt::AlignCenter);

    Panel7 = new CaptionPanel(QStringLiteral("＜低音　リデュース対象バンド　高音＞"), QString(),
                              CaptionPanel::Style::Plain, true, content);
    Panel7->setGeometry(24, 192, 449, 21);
    Label12 = Panel7->Title();

    // In the header, left to right: the reduction's mode, the key and tempo engine (both steer
    // playback and export whether the settings are open or not), the per-song memory, the
    // debug box. Short labels fit the row; the tooltips say the whole.
    SwitchSoftMode = new ToggleSwitch(Expander1->Header());
    // The header widgets are placed at HeaderHeight minus 22 or 23, so they stay on the header's
    // bottom row if that height changes.
    SwitchSoftMode->setGeometry(118, Expander::HeaderHeight - 22, 41, 17);
    LabelSoftMode = MakeLabel(QStringLiteral("ソフト"), Expander1->Header(),
                              QRect(162, Expander::HeaderHeight - 23, 40, 17));
    for (QWidget* w : {static_cast<QWidget*>(SwitchSoftMode), static_cast<QWidget*>(LabelSoftMode)})
        w->setToolTip(QStringLiteral("ソフト処理: 窓をかけた変換と滑らかな判定でリデュースします"));
    SwitchStretcher = new ToggleSwitch(Expander1->Header());
    SwitchStretcher->setGeometry(204, Expander::HeaderHeight - 22, 41, 17);
    // Of the header switches, only the stretcher takes its start state from the table here;
    // SwitchSoftMode keeps the switch's own initial state.
    SwitchStretcher->SetChecked(ControlRowOf(ControlId::SwitchStretcher).Design != 0.0);
    LabelStretcher = MakeLabel(QStringLiteral("高品質"), Expander1->Header(),
                               QRect(248, Expander::HeaderHeight - 23, 40, 17));
    for (QWidget* w :
         {static_cast<QWidget*>(SwitchStretcher), static_cast<QWidget*>(LabelStretcher)})
        w->setToolTip(
            QStringLiteral("高品質キー・テンポ: キーとテンポの変更を高品質な方式で行います"));

    CheckBox1 = new QCheckBox(QStringLiteral("Debug Win."), Expander1->Header());
    // (384, -24) from the content area: the header row.
    CheckBox1->setGeometry(384, Expander::HeaderHeight - 24, 120, 19);
}

// The callout is built on the form rather than in the expander, so it can stand over the file
// rows.
void TForm1::BuildDebugCallout() {
    // Stands above the expander: (200, -264) from its content area.
    // Opaque: the path text and the buttons under it would show through the values.
    CalloutPanel1 = new CalloutPanel(23, 11, -10, 1.0, this);
    CalloutPanel1->setGeometry(208, 9, 216, 241);
    // It stands over the file rows and the player's buttons: clicks go to them.
    CalloutPanel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Memo1 belongs to the callout, so hiding the callout in CheckBox1Change hides the text with
    // it. Timer3Timer replaces the whole text on each tick.
    Memo1 = new QPlainTextEdit(CalloutPanel1);
    // Light text on the dark callout; other text boxes keep the light look.
    Memo1->setProperty("corvanelKind", "callout");
    Memo1->setGeometry(0, 3, 216, 222);
    Memo1->setReadOnly(true);
    Memo1->setFont(FixedFont(11));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->document()->setDocumentMargin(4);
    // It starts hidden; CheckBox1Change shows it and starts Timer3.
    CalloutPanel1->hide();
}

void TForm1::BuildBusyOverlay() {
    // The veil covers the form's rect as it is at build time and is a child of the form, so it
    // stands above the widgets built before it.
    WritingView = new Veil(QColor(0xF7, 0xF9, 0xFC), 0.7, this);
    WritingView->setGeometry(rect());

    AniIndicator1 = new BusyIndicator(WritingView);
    AniIndicator1->setGeometry(72, 216, 121, 81);
    // The ring turns above the reduction settings' header (from y 248), clear of its caption
    // and of the overlay's own text.
    AniIndicator1->SetRingBox(QRectF(36, 0, 49, 32));
    // The indicator is disabled until ShowWritingView enables it for a run, and it is disabled
    // again when the view hides.
    AniIndicator1->setEnabled(false);

    Label19 = MakeLabel(QStringLiteral("ファイルへ書き出しています"), WritingView,
                        QRect(136, 216, 345, 41), Qt::AlignCenter);
    Label19->setFont(InterfaceFont(22, true));

    // CornerButton1Click sets the abort flag, and ShowWritingView gives this button focus so keys
    // reach it rather than the covered controls.
    CornerButton1 = new PictureButton(QStringLiteral(":/art/stop.svg"), QSize(24, 24),
                                      QStringLiteral("書き出しを中断する"),
                                      PictureButton::Placement::Left, WritingView, 6);
    CornerButton1->setGeometry(216, 256, 169, 33);
    CornerButton1->setStyleSheet(QStringLiteral("QPushButton { border-radius: 3px; }"));
    Image9 = CornerButton1->Picture();
    Label20 = CornerButton1->Caption();
    Label20->setFont(InterfaceFont(12, true));
    // The overlay is hidden until an export shows it.
    WritingView->hide();
}

// Only the intervals are set here; no timer is started. Timer3's 250 ms gives the debug list its
// four refreshes a second, Timer1 ticks every 70 ms and Timer2 every 1000 ms.
void TForm1::BuildTimers() {
    Timer1 = new QTimer(this);
    Timer1->setInterval(70);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    Timer3 = new QTimer(this);
    Timer3->setInterval(250);
}
