#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

#include "link/port_list.h"
#include "link/port_names.h"
#include "ui/connection_line.h"
#include "ui/controls.h"
#include "ui/display_tips.h"
#include "ui/fonts.h"
#include "ui/message_text.h"
#include "ui/picture.h"
#include "ui/program.h"
#include "ui/screen_fit.h"
#include "ui/window_place.h"

using namespace zelk20;
using namespace zelk20::ui;

namespace {

// The window's outer corner: the screen's corner.
constexpr QPoint main_window_corner{0, 0};
constexpr QSize client_size{811, 627};
constexpr QSize panel_size{273, 209};
constexpr int lamp_side = 17;
// How long the update indicator flashes for a frame.
constexpr std::chrono::milliseconds flash_duration{250};

// Panel rows, from the frame's top edge: rows 1 to 4 are 32 apart from the
// panel's first-row offset, rows 5 and 6 lie at fixed offsets in every panel.
constexpr int row_pitch = 32;
constexpr std::array<int, 2> alarm_row_offsets = {144, 176};
constexpr int caption_x = 8;
constexpr int value_x = 154;
constexpr int lamp_x = 242;

// The connection line, in the right column's free space between the
// hardware-fault frame (to y 231) and the In2 title (from y 304).
constexpr QRect connection_line_place{520, 238, 273, 60};

// The captions beside the lamps, in the order of the alarm bits.
constexpr std::array<const char*, lamp_count> lamp_caption_names = {
    "l_pgood1", "l_pgood2", "l_pgoodout", "l_igood1", "l_igood2", "l_igoodout", "l_hwerror"};

// The flags are the language switch; each names its language in it.
constexpr const char* german_flag_name = "Deutsch";
constexpr const char* english_flag_name = "English";

}  // namespace

namespace zelk20::ui {

// A lamp: its number in the control names (mb1_3) and whether its lit face is red.
struct LampSpec {
    int number;
    bool red;
};
constexpr LampSpec hardware_fault_lamp{.number = 8, .red = false};

// A channel panel: its title, its frame, how its rows sit and its two lamps.
struct PanelSpec {
    const char* suffix;      // of its controls' names: l_uaktout, u1, igoodi2
    const char* title_name;
    const char* title;
    const char* frame_name;
    QPoint frame;            // top-left corner of the raised frame
    int first_row_offset;    // rows 1 to 4, from the frame's top edge
    int alarm_value_x;       // the thresholds of rows 5 and 6, from the frame's left edge
    LampSpec power_good;     // beside row 5
    LampSpec over_current;   // beside row 6
};
constexpr PanelSpec panels[] = {
    {.suffix = "out", .title_name = "Label19", .title = "Out", .frame_name = "Bevel6", .frame = {16, 64},
     .first_row_offset = 8, .alarm_value_x = 152, .power_good = {3, true}, .over_current = {6, false}},
    {.suffix = "1", .title_name = "Label9", .title = "In1", .frame_name = "Bevel8", .frame = {16, 344},
     .first_row_offset = 8, .alarm_value_x = value_x, .power_good = {1, false}, .over_current = {4, false}},
    {.suffix = "2", .title_name = "Label10", .title = "In2", .frame_name = "Bevel7", .frame = {520, 344},
     .first_row_offset = 16, .alarm_value_x = value_x, .power_good = {2, false}, .over_current = {5, false}},
};

}  // namespace zelk20::ui

namespace {

// A port item's tooltip: the device and what the system says about it.
QString port_tip(const PortTarget& target, Language language) {
    const std::string device = device_text(target);
    if (device.empty()) return text(messages::no_device, language);
    QString tip = QString::fromStdString(device);
    if (const std::string about = description(target, messages::also_reached_as.in(language)); !about.empty()) {
        tip += '\n' + QString::fromStdString(about);
    }
    if (!target.port.ready) tip += '\n' + text(messages::not_ready_yet, language);
    return tip;
}

// A USB adapter that Windows numbered above COM11, with the advice that
// brings it within the list's reach on a line of its own.
QString out_of_reach_tip(const SystemPort& port, Language language) {
    const std::string named = port.name + ": " + device_text({.port = port, .variable = {}});
    return QString::fromStdString(fill(messages::out_of_reach.in(language), {named})) + ":\n" +
           text(messages::out_of_reach_advice, language);
}

}  // namespace

TForm1::TForm1() {
    setObjectName("Form1");
    setWindowTitle("ZELK20");
    setWindowIcon(program_icon());
    // The fixed-size hint gives the single border on Windows rather than a sizing
    // border that refuses to size; other systems take the fixed size alone.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(tahoma(11));
    build_controls();

    Timer1 = make_timer(this, "Timer1", monitor_poll_interval);
    Timer2 = make_timer(this, "Timer2", monitor_watchdog_interval);
    Timer3 = make_timer(this, "Timer3", flash_duration);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    Timer1->start();
    Timer2->start();
    Timer3->start();
    FormCreate();
}

void TForm1::setVisible(bool visible) {
    if (visible) fit_to_screen(this, centralWidget(), main_window_corner);
    QMainWindow::setVisible(visible);
    if (visible && !placed_) {
        placed_ = true;
        put_frame_at(this, main_window_corner);
    }
}

void TForm1::build_controls() {
    build_menu();
    auto* area = new QWidget(this);
    area->setObjectName("client");
    area->setFixedSize(client_size);
    area->setAutoFillBackground(true);
    QPalette face = area->palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    area->setPalette(face);
    setCentralWidget(area);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    for (const PanelSpec& panel : panels) build_panel(area, panel);
    for (std::size_t k = 0; k < value_label_count; ++k) {
        values_[k] = area->findChild<QLabel*>(QString::fromLatin1(value_label_names[k].data(),
                                                                 static_cast<int>(value_label_names[k].size())));
    }

    auto* module = new Picture("module", area);
    module->setObjectName("Image1");
    module->setGeometry(328, 16, 161, 537);

    auto* hand_over = new QPushButton(area);
    hand_over->setObjectName("Button1");
    hand_over->setFont(tahoma(17));
    hand_over->setGeometry(520, 72, 273, 33);
    connect(hand_over, &QPushButton::clicked, this, &TForm1::Button1Click);

    make_bevel(area, "Bevel5", {520, 190, 273, 41});
    make_label(area, "l_hwerror", QString(), tahoma(16), {520 + caption_x, 190 + 11});
    make_lamp(area, hardware_fault_lamp, {520 + lamp_x, 190 + (41 - lamp_side) / 2});

    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        lamp_captions_[lamp] = area->findChild<QLabel*>(QString::fromLatin1(lamp_caption_names[lamp]));
    }

    verbindung_ = new ConnectionLine(area);
    verbindung_->setObjectName("verbindung");
    verbindung_->setFont(tahoma(13));
    verbindung_->setGeometry(connection_line_place);

    QPalette hot_light = area->palette();
    hot_light.setColor(QPalette::WindowText, hot_light.color(QPalette::Link));
    for (auto [name, text, y] : {std::tuple{"Label16", "Tessaro", 560}, std::tuple{"Label7", "Redundancy Module", 592}}) {
        QLabel* heading = make_label(area, name, text, heading_font(), {16, y});
        heading->setPalette(hot_light);
        heading->resize(381, 34);
    }

    build_port_row(area);
}

void TForm1::build_menu() {
    auto* menu_bar = new QMenuBar(this);
    menu_bar->setObjectName("MainMenu1");
    auto* file_menu = menu_bar->addMenu("Datei");
    file_menu->setObjectName("oeffnen1");
    QAction* info_item = file_menu->addAction("Info...");
    info_item->setObjectName("speicher_datei");
    QAction* history_item = file_menu->addAction(QString());
    history_item->setObjectName("verlauf");
    connect(history_item, &QAction::triggered, this, &TForm1::verlaufClick);
    QAction* end_item = file_menu->addAction("Beenden");
    end_item->setObjectName("Beenden1");
    connect(info_item, &QAction::triggered, this, &TForm1::speicher_dateiClick);
    connect(end_item, &QAction::triggered, this, &TForm1::Beenden1Click);
    setMenuBar(menu_bar);
}

// The port list, the update indicator over it and the language flags.
void TForm1::build_port_row(QWidget* area) {
    comport_ = new QComboBox(area);
    comport_->setObjectName("comport");
    comport_->setEditable(false);
    comport_->setFont(tahoma(17));
    comport_->setFocusPolicy(Qt::NoFocus);
    for (int k = first_port_number; k <= last_port_number; ++k) comport_->addItem(QString::fromStdString(port_name(k)));
    comport_->setCurrentIndex(0);
    comport_->setGeometry(456, 584, 81, 29);
    fit_port_list();
    // Listing the ports reads sysfs (SetupAPI on Windows): done when a
    // tooltip or the list is about to show, never on the poll tick.
    comport_->installEventFilter(this);
    connect(comport_, &QComboBox::currentIndexChanged, this, [this](int) { show_port_list_tip(); });

    // The update indicator only shows the link: the user cannot tick it.
    a_ = new QRadioButton(area);
    a_->setObjectName("a");
    a_->setFont(ms_sans_serif(17));
    a_->setGeometry(448, 585, 145, 29);
    a_->setFocusPolicy(Qt::NoFocus);
    a_->setAttribute(Qt::WA_TransparentForMouseEvents);
    a_->hide();

    // Buttons in the flags' pictures: a click counts on release, and the
    // keyboard reaches them too.
    auto* german = new PictureButton("flag_de", area);
    german->setObjectName("deutsch");
    german->setAccessibleName(german_flag_name);
    german->setGeometry(672, 580, 33, 33);
    auto* english = new PictureButton("flag_gb", area);
    english->setObjectName("englisch");
    english->setAccessibleName(english_flag_name);
    english->setGeometry(712, 580, 33, 33);
    connect(german, &PictureButton::clicked, this, &TForm1::deutschClick);
    connect(english, &PictureButton::clicked, this, &TForm1::englischClick);
}

void TForm1::build_panel(QWidget* area, const PanelSpec& panel) {
    const int frame_x = panel.frame.x();
    const int frame_y = panel.frame.y();
    make_label(area, panel.title_name, panel.title, tahoma(24, true), {frame_x, frame_y - 40});
    make_bevel(area, panel.frame_name, {panel.frame, panel_size});

    struct Row {
        const char* caption;  // caption name without the channel suffix
        const char* value;    // value label name without the suffix
        bool alarm_row;
    };
    static constexpr Row rows[] = {{"l_uakt", "u", false},  {"l_iakt", "i", false},  {"l_umin", "umin", false},
                                   {"l_imax", "imax", false}, {"l_pgood", "pgoodu", true}, {"l_igood", "igoodi", true}};
    for (int r = 0; r < 6; ++r) {
        const Row& row = rows[r];
        const int y = frame_y + (row.alarm_row ? alarm_row_offsets[r - 4] : panel.first_row_offset + r * row_pitch);
        const QFont font = row.alarm_row ? tahoma(16) : tahoma(17, true);
        const QByteArray caption = QByteArray(row.caption) + panel.suffix;
        const QByteArray value = QByteArray(row.value) + panel.suffix;
        make_label(area, caption.constData(), QString(), font, {frame_x + caption_x, y});
        make_label(area, value.constData(), QString(), font,
                   {frame_x + (row.alarm_row ? panel.alarm_value_x : value_x), y});
        if (row.alarm_row) make_lamp(area, r == 4 ? panel.power_good : panel.over_current, {frame_x + lamp_x, y + 1});
    }
}

void TForm1::make_lamp(QWidget* area, const LampSpec& lamp, QPoint at) {
    const QString name = QString("mb1_%1").arg(lamp.number);
    const bool red = lamp.red;
    const QRect place(at, QSize(lamp_side, lamp_side));
    auto* white = new Picture("lamp_white", area);
    white->setObjectName(name + "_w");
    auto* lit = new Picture(red ? "lamp_red" : "lamp_yellow", area);
    lit->setObjectName(name + (red ? "_r" : "_g"));
    auto* frame = new Picture("lamp_frame", area);  // drawn over both faces, never changed
    frame->setObjectName(name);
    for (QWidget* picture : {static_cast<QWidget*>(white), static_cast<QWidget*>(lit), static_cast<QWidget*>(frame)}) {
        picture->setGeometry(place);
    }
    frame->raise();
    lit->hide();
    // Lamps 1 to 6 stand for alarm bits 0 to 5, lamp 8 for bit 7; there is no lamp 7.
    const std::size_t index = lamp.number == hardware_fault_lamp.number ? lamp_count - 1
                                                                        : static_cast<std::size_t>(lamp.number - 1);
    lamps_[index] = {white, lit};
    lamp_frames_[index] = frame;
}

void TForm1::show_lamp(std::size_t lamp, bool lit) {
    lamps_[lamp].white->setVisible(!lit);
    lamps_[lamp].lit->setVisible(lit);
}

void TForm1::set_value(std::size_t label, const QString& text) {
    values_[label]->setText(text);
    values_[label]->adjustSize();
}

void TForm1::Timer1Timer() {
    link_.select_port(comport_->currentIndex() + first_port_number);
    for (const Frame& frame : link_.poll()) {
        // Every complete frame, accepted or not, ends the port choice for good.
        comport_->hide();
        a_->show();
        ausfuehren(frame.bytes());
    }
    show_connection();
}

void TForm1::ausfuehren(std::span<const std::uint8_t> frame) {
    const StatusUpdate update = decode_status_frame(frame);
    if (update.flash) {
        a_->setChecked(true);
        if (!Timer3->isActive()) Timer3->start();  // a running flash is not lengthened
    }
    if (!update.display) return;
    emit frame_taken(*accepted_status_values(frame));
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) show_lamp(lamp, update.display->lamp_lit[lamp]);
    for (std::size_t k = 0; k < value_label_count; ++k) {
        set_value(k, QString::fromStdString(update.display->labels[k]));
    }
}

void TForm1::Timer2Timer() {
    const bool silent = link_.watchdog();
    emit watchdog_ticked(silent);
    show_connection();
    if (!silent) return;
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) show_lamp(lamp, false);
    for (std::size_t k = 0; k < value_label_count; ++k) set_value(k, QString());
}

void TForm1::Timer3Timer() {
    a_->setChecked(false);
    Timer3->stop();
}

void TForm1::oeffnecom() { link_.open(); }

void TForm1::schliessecom() { link_.close(); }

void TForm1::show_connection() {
    const std::pair port{QString::fromStdString(link_.current_port_name()), QString::fromStdString(link_.current_device())};
    verbindung_->show_link(port.first, port.second, link_.state(), recording_file_, language_);
    if (port != port_told_) {
        port_told_ = port;
        emit port_in_use(port.first, port.second);
    }
}

void TForm1::describe_ports() {
    const std::vector<SystemPort> listed = system_ports();
    for (int k = 0; k < comport_->count(); ++k) {
        comport_->setItemData(k, port_tip(port_target(k + first_port_number, listed), language_), Qt::ToolTipRole);
    }
    out_of_reach_tip_.clear();
    for (const SystemPort& port : ports_out_of_reach()) out_of_reach_tip_ += '\n' + out_of_reach_tip(port, language_);
    show_port_list_tip();
}

void TForm1::show_port_list_tip() {
    comport_->setToolTip(comport_->itemData(comport_->currentIndex(), Qt::ToolTipRole).toString() + out_of_reach_tip_);
}

void TForm1::fit_port_list() {
    // The Windows style opens the list as wide as the closed one, ten items
    // high with a scroll bar beside them, which cut COM10 and COM11 to
    // "C ..0". All eleven show, so no scroll bar takes room, and the list is
    // at least as wide as its widest item in the list's font.
    comport_->setMaxVisibleItems(comport_->count());
    QAbstractItemView* items = comport_->view();
    items->setTextElideMode(Qt::ElideNone);
    items->setMinimumWidth(items->sizeHintForColumn(0) + 2 * items->frameWidth() +
                           comport_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, comport_));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A press opens the list: its items' tooltips are then up to date.
    if (watched == comport_ && (event->type() == QEvent::ToolTip || event->type() == QEvent::MouseButtonPress)) {
        describe_ports();
        if (event->type() == QEvent::MouseButtonPress) fit_port_list();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (isEnabled()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    emit close_refused();
}

void TForm1::Button1Click() {
    emit handing_over(QString::fromStdString(link_.current_port_name()));  // shown, then on top
    Timer1->stop();
    schliessecom();
    setEnabled(false);
    show_connection();
}

void TForm1::take_port_back() {
    setEnabled(true);
    Timer1->start();
    oeffnecom();
    emit port_taken_back();
    show_connection();
}

void TForm1::configuration_known(const ParameterSet& set) {
    module_set_ = set;
    describe_display();
}

void TForm1::recording_changed(const QString& file) {
    recording_file_ = file;
    show_connection();
}

void TForm1::speicher_dateiClick() { emit info_wanted(QString::fromLatin1(program_version_line)); }

void TForm1::verlaufClick() {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    emit history_wanted(outer, QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                        outer.right() - inner.right(), outer.bottom() - inner.bottom()));
}

void TForm1::Beenden1Click() { close(); }

void TForm1::deutschClick() { apply_language(Language::german); }

void TForm1::englischClick() { apply_language(Language::english); }

void TForm1::apply_language(Language language) {
    language_ = language;
    describe_ports();
    apply_texts(this, main_window_texts, language);
    describe_display();
    show_connection();
    emit language_switched(language);
}

void TForm1::describe_display() {
    for (std::size_t k = 0; k < value_label_count; ++k) values_[k]->setToolTip(value_label_tip(k, language_));
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        const QString tip = lamp_tip(lamp, language_, module_set_);
        lamp_frames_[lamp]->setToolTip(tip);
        lamp_captions_[lamp]->setToolTip(tip);
    }
}
