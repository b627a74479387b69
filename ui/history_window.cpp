#include "ui/history_window.h"

#include <algorithm>
#include <array>

#include <QComboBox>
#include <QFileDialog>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

#include "ui/controls.h"
#include "ui/file_dialogs.h"
#include "ui/file_saving.h"
#include "ui/fonts.h"
#include "ui/history/event_list.h"
#include "ui/history/history_plot.h"
#include "ui/history/recording.h"
#include "ui/history/report_pages.h"
#include "records/local_time.h"
#include "ui/message_text.h"
#include "ui/picture.h"
#include "ui/screen_fit.h"
#include "ui/window_place.h"

using namespace zelk20;

namespace zelk20::ui {

namespace {

// The views offered, as the time span list names them.
struct View {
    std::chrono::seconds span;
    const char* name;
};
constexpr std::array<View, 5> views = {View{std::chrono::minutes(1), "1 min"}, View{std::chrono::minutes(10), "10 min"},
                                       View{std::chrono::minutes(60), "60 min"}, View{std::chrono::hours(8), "8 h"},
                                       View{std::chrono::hours(24), "24 h"}};
constexpr int default_view = 1;  // ten minutes

// The size the window would like, and the share of its height the event
// list gets: a third, some ten rows, the rest for the plot.
constexpr QSize preferred_size{1100, 720};
constexpr int plot_share = 2;
constexpr int event_list_share = 1;

// Where the window keeps what the user arranged.
constexpr char geometry_key[] = "Verlauf/geometry";
constexpr char division_key[] = "Verlauf/division";
constexpr char time_span_key[] = "Verlauf/time_span";

// The recording's formats, in the order its save dialog offers them.
struct RecordingFormat {
    CsvFormat format;
    const Message* filter;
};
constexpr std::array<RecordingFormat, 2> recording_formats = {
    RecordingFormat{CsvFormat::plain, &history_texts::plain_csv_filter},
    RecordingFormat{CsvFormat::excel_de, &history_texts::excel_de_csv_filter}};

QFileDialog* make_save_dialog(QWidget* parent, const char* name, const QString& filter, const char* suffix) {
    QFileDialog* dialog = make_dialog(parent, name);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(filter);
    dialog->setDefaultSuffix(suffix);
    return dialog;
}

// A red dot on the record button while a recording runs.
QIcon recording_icon() {
    QPixmap picture(12, 12);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(211, 47, 40));
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(picture);
}

}  // namespace

}  // namespace zelk20::ui

using namespace zelk20::ui;

TVerlauf::TVerlauf() {
    setObjectName("Verlauf");
    setWindowTitle(text(history_texts::title, language_));
    setWindowIcon(program_icon());
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(tahoma(12));
    recording_ = new Recording(this);
    connect(recording_, &Recording::running_changed, this, &TVerlauf::recording_changed);
    connect(recording_, &Recording::status_changed, this, &TVerlauf::show_status);
    resize(preferred_size);
}

TVerlauf::~TVerlauf() {
    if (isVisible()) remember_arrangement();
}

bool TVerlauf::recording() const { return recording_->running(); }

void TVerlauf::setVisible(bool visible) {
    if (visible && plot_ == nullptr) build_controls();
    QWidget::setVisible(visible);
}

void TVerlauf::build_controls() {
    plot_ = new HistoryPlot(history_, this);
    connect(plot_, &HistoryPlot::held_by_user, this, [this] {
        pause_->setChecked(true);
        show_pause();
    });
    events_ = new EventList(history_, this);
    split_ = new QSplitter(Qt::Vertical, this);
    split_->setObjectName("teilung");
    split_->addWidget(plot_);
    split_->addWidget(events_);
    split_->setStretchFactor(0, plot_share);
    split_->setStretchFactor(1, event_list_share);
    split_->setChildrenCollapsible(false);

    inside_ = scrolled_inside(this);
    auto* whole = new QVBoxLayout(inside_);
    whole->addLayout(build_tool_row());
    whole->addWidget(status_);
    whole->addWidget(split_, 1);

    SaveDialog1 = make_save_dialog(this, "SaveDialog1", text(history_texts::plain_csv_filter, language_), "csv");
    // An existing file is asked about once, by the recording, which can also append to it.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);
    SaveDialog2 = make_save_dialog(this, "SaveDialog2", "PNG (*.png)", "png");
    SaveDialog3 = make_save_dialog(this, "SaveDialog3", text(history_texts::report_filter, language_), "pdf");
    restore_arrangement();
    apply_language(language_);
}

QLayout* TVerlauf::build_tool_row() {
    auto* span_caption = new QLabel(this);
    span_caption->setObjectName("l_zeitraum");
    zeitraum_ = new QComboBox(this);
    zeitraum_->setObjectName("zeitraum");
    for (const View& view : views) zeitraum_->addItem(view.name);
    zeitraum_->setCurrentIndex(default_view);
    plot_->set_span(view_span());
    pause_ = new QPushButton(this);
    pause_->setObjectName("pause");
    pause_->setCheckable(true);
    aufnahme_ = new QPushButton(this);
    aufnahme_->setObjectName("aufnahme");
    auto* save_picture = new QPushButton(this);
    save_picture->setObjectName("bild_speichern");
    // The report at the foot of the legend: the tool row, with the recording's
    // longer text, must stay narrow enough to sit beside the main window on a laptop's screen.
    auto* report = new QPushButton(this);
    report->setObjectName("bericht");
    plot_->add_below_legend(report);
    // A line of its own under the buttons, which a long path may not widen
    // beyond the screen: what it cannot show, its tooltip does.
    status_ = new QLabel(this);
    status_->setObjectName("aufnahme_status");
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->hide();
    connect(zeitraum_, &QComboBox::currentIndexChanged, this, &TVerlauf::zeitraumChange);
    connect(pause_, &QPushButton::clicked, this, &TVerlauf::pauseClick);
    connect(aufnahme_, &QPushButton::clicked, this, &TVerlauf::aufnahmeClick);
    connect(save_picture, &QPushButton::clicked, this, &TVerlauf::bild_speichernClick);
    connect(report, &QPushButton::clicked, this, &TVerlauf::berichtClick);

    auto* row = new QHBoxLayout;
    for (QWidget* control : std::initializer_list<QWidget*>{span_caption, zeitraum_, pause_, aufnahme_, save_picture}) {
        row->addWidget(control);
    }
    row->addStretch(1);
    return row;
}

void TVerlauf::frame_taken(const StatusValues& values, Moment at) {
    const std::vector<HistoryEvent> events = history_.frame(at, values);
    recording_->add(at.wall, values);
    note(events);
    if (!plot_live()) return;
    plot_->add_latest();
    plot_->redraw_soon();
}

void TVerlauf::watchdog_tick(bool silent, Moment at) {
    recording_->check_place();
    if (auto event = history_.watchdog(at, silent)) {
        note({&*event, 1});
    } else {
        note({});  // events may have aged out
    }
    // Frames move the time axis on; over a silence this tick does.
    if (plot_live() && silent) plot_->redraw_soon();
}

void TVerlauf::handed_over(Moment at) {
    const HistoryEvent event = history_.handed_over(at);
    note({&event, 1});
}

void TVerlauf::handed_back(Moment at) {
    const HistoryEvent event = history_.handed_back(at);
    note({&event, 1});
}

void TVerlauf::configuration_step(ConfigurationStep step, const QString& detail, Moment at) {
    const HistoryEvent event = history_.configuration(at, step, detail.toStdString());
    if (step == ConfigurationStep::loaded) module_ = detail;
    note({&event, 1});
}

void TVerlauf::port_in_use(const QString& port, const QString& device) {
    port_ = device.isEmpty() ? port : port + " (" + device + ")";
    port_name_ = port.toStdString();
    device_ = device.toStdString();
}

void TVerlauf::configuration_read(const ReadAnswer& answer) {
    configuration_ = answer;
    configuration_written_ = false;
}

void TVerlauf::configuration_written(const ParameterSet& set) {
    // The version and Fa number stay those of the last read, if any.
    if (!configuration_) configuration_.emplace();
    configuration_->set = set;
    configuration_written_ = true;
}

void TVerlauf::berichtClick() {
    const std::optional<QString> chosen = run_file_dialog(SaveDialog3, last_report_);
    if (chosen) write_report(*chosen);
}

std::optional<QString> TVerlauf::write_report(const QString& file) {
    const std::optional<QString> failed =
        save_replacing(file, [this](QFile& out) { return draw_report(out); }, language_);
    show_saved(file, failed);
    return failed;
}

void TVerlauf::show_saved(const QString& file, const std::optional<QString>& failed) {
    if (failed) {
        recording_->report_failure(file, *failed);
    } else {
        recording_->clear_status();
    }
}

void TVerlauf::show_last(std::chrono::seconds span) {
    if (plot_ == nullptr) build_controls();
    plot_->set_span(span);
}

std::optional<QString> TVerlauf::draw_report(QIODevice& out) {
    if (plot_ == nullptr) build_controls();
    bring_plot_up_to_date();
    const auto [from, to] = plot_->shown_span();
    report::ReportFacts facts{.written = std::chrono::system_clock::now(),
                           .port = port_name_,
                           .device = device_,
                           .configuration = configuration_,
                           .last_written = configuration_written_,
                           .present = std::nullopt,
                           .from = from,
                           .to = to};
    // The present values, unless the link has fallen silent since.
    if (!history_.points().empty() &&
        history_.axis_seconds(std::chrono::steady_clock::now()) - history_.points().back().axis <
            std::chrono::duration<double>(2 * history_gap_after).count()) {
        facts.present = history_.points().back().values;
    }
    return write_report_pages(out, report::service_report_text(facts, language_), *plot_, events_->rows_between(from, to),
                              language_);
}

void TVerlauf::note(std::span<const HistoryEvent> events) {
    if (events_ != nullptr) events_->follow();
    recording_->add(events);
}

void TVerlauf::aufnahmeClick() {
    if (recording()) return recording_->stop();
    QStringList filters;
    for (const RecordingFormat& offered : recording_formats) filters << text(*offered.filter, language_);
    SaveDialog1->setNameFilters(filters);
    // The format of the last recording is offered first.
    for (std::size_t k = 0; k < recording_formats.size(); ++k) {
        if (recording_formats[k].format == recording_->format()) {
            SaveDialog1->selectNameFilter(filters[static_cast<int>(k)]);
        }
    }
    const std::optional<QString> chosen_file = run_file_dialog(SaveDialog1, last_recording_);
    if (!chosen_file) return;
    const auto chosen_filter =
        static_cast<std::size_t>(std::max<qsizetype>(0, filters.indexOf(SaveDialog1->selectedNameFilter())));
    recording_->choose(*chosen_file, recording_formats[chosen_filter].format);
    LogFile::Start start = LogFile::Start::replace;
    if (const QStringList existing = recording_->existing_files(); !existing.isEmpty()) {
        const std::optional<LogFile::Start> answer = ask_about_existing(existing);
        if (!answer) return recording_->clear_status();
        start = *answer;
    }
    recording_->start(start, history_.standing_alarms(std::chrono::system_clock::now()));
}

std::optional<LogFile::Start> TVerlauf::ask_about_existing(const QStringList& files) {
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    text(history_texts::files_exist, language_) + "\n" + files.join('\n') + "\n\n" +
                        text(history_texts::append_or_replace, language_),
                    QMessageBox::NoButton, this);
    box.setObjectName("datei_vorhanden");
    QPushButton* append = box.addButton(text(history_texts::append, language_), QMessageBox::AcceptRole);
    append->setObjectName("anhaengen");
    QPushButton* replace = box.addButton(text(history_texts::replace, language_), QMessageBox::DestructiveRole);
    replace->setObjectName("ersetzen");
    QPushButton* cancel = box.addButton(text(history_texts::cancel, language_), QMessageBox::RejectRole);
    cancel->setObjectName("abbrechen");
    // Appending loses nothing: it is what Enter does.
    box.setDefaultButton(append);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == append) return LogFile::Start::append;
    if (box.clickedButton() == replace) return LogFile::Start::replace;
    return std::nullopt;
}

void TVerlauf::show_status() {
    if (status_ == nullptr) return;
    const bool on = recording();
    aufnahme_->setText(text(on ? history_texts::stop_recording : history_texts::record, language_));
    aufnahme_->setIcon(on ? recording_icon() : QIcon());
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, recording_->failed() ? QColor(Qt::red) : QColor(Qt::black));
    status_->setPalette(palette);
    status_->setText(recording_->status_text(language_));
    status_->setToolTip(status_->text());
    status_->setVisible(!status_->text().isEmpty());
}

void TVerlauf::bring_plot_up_to_date() {
    // Shown, the view redraws at most once its time axis has moved by a
    // pixel: on a narrow plot of a long span that is seconds behind, and a
    // picture or report taken then would end before the latest events. A
    // held view stays where the user holds it.
    if (isVisible()) {
        plot_->update_view();
    } else {
        plot_->rebuild();
    }
}

void TVerlauf::bild_speichernClick() {
    const std::optional<QString> chosen = run_file_dialog(SaveDialog2, last_picture_);
    if (!chosen) return;
    bring_plot_up_to_date();
    // Encoded in memory first: Qt's PNG writer loses a buffer when the disk
    // fills under it, and the file then takes the bytes in one write.
    QByteArray png;
    QBuffer encoded(&png);
    encoded.open(QIODevice::WriteOnly);
    plot_->picture(picture_title()).save(&encoded, "PNG");
    show_saved(*chosen, save_replacing(*chosen, [&png](QFile& file) -> std::optional<QString> {
        if (file.write(png) == png.size()) return std::nullopt;
        return file.errorString();
    }, language_));
}

QStringList TVerlauf::picture_title() const {
    const auto [from, to] = plot_->shown_span();
    const LocalSpan ends = local_span(from, to);
    const QString span = text(history_texts::from_to, language_)
                             .arg(QString::fromStdString(ends.from), QString::fromStdString(ends.to));
    const QString module =
        module_.isEmpty() ? text(history_texts::module_not_read, language_) : text(history_texts::module, language_).arg(module_);
    QStringList title{module};
    if (!port_.isEmpty()) title << text(history_texts::port, language_).arg(port_);
    title << span;
    return title;
}

void TVerlauf::pauseClick() {
    if (pause_->isChecked()) {
        plot_->hold();
    } else {
        plot_->follow();  // catch up with what came meanwhile
    }
    show_pause();
}

void TVerlauf::show_pause() {
    pause_->setText(QString::fromUtf8(
        text_of(pause_->isChecked() ? TextId::resume_button : TextId::pause_button, language_).data()));
}

void TVerlauf::zeitraumChange() {
    // A view chosen shows now, also after a pause or the mouse held the view.
    pause_->setChecked(false);
    show_pause();
    plot_->set_span(view_span());
}

std::chrono::seconds TVerlauf::view_span() const {
    return views[static_cast<std::size_t>(std::max(0, zeitraum_->currentIndex()))].span;
}

void TVerlauf::open_beside(const QRect& main_frame, const QMargins& frame) {
    std::optional<QPoint> corner;
    if (!placed_) {
        const QScreen* screen = QGuiApplication::screenAt(main_frame.center());
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        if (plot_ == nullptr) build_controls();  // for its least size
        const QRect available = screen->availableGeometry();
        // Sizing borders and a grip make its frame larger than the fixed main window's.
        const QMargins own_frame = at_least_allowance(frame);
        // A place remembered at another scale or on another screen is brought
        // onto this one whole. pos() is the outer corner the place was remembered by.
        const QRect place = restoreGeometry(QSettings().value(geometry_key).toByteArray())
                                ? onto_screen(QRect(pos(), size().grownBy(own_frame)), available)
                                : beside_or_below(available, main_frame, own_frame, preferred_size, whole_size());
        resize(place.size().shrunkBy(own_frame));
        corner = place.topLeft();
    }
    placed_ = true;
    show();
    if (corner) put_frame_at(this, *corner);
    raise();
    activateWindow();
}

void TVerlauf::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!pause_->isChecked()) plot_->rebuild();
}

void TVerlauf::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    remember_arrangement();
}

void TVerlauf::remember_arrangement() const {
    if (plot_ == nullptr) return;
    QSettings settings;
    settings.setValue(geometry_key, saveGeometry());
    settings.setValue(division_key, split_->saveState());
    settings.setValue(time_span_key, zeitraum_->currentIndex());
}

void TVerlauf::restore_arrangement() {
    const QSettings settings;
    if (!split_->restoreState(settings.value(division_key).toByteArray())) {
        split_->setSizes({plot_share * preferred_size.height(), event_list_share * preferred_size.height()});
    }
    const int span = settings.value(time_span_key, default_view).toInt();
    if (span >= 0 && span < zeitraum_->count()) zeitraum_->setCurrentIndex(span);
}

QSize TVerlauf::whole_size() const {
    return inside_ == nullptr ? minimumSizeHint() : inside_->minimumSizeHint();
}

bool TVerlauf::plot_live() const { return plot_ != nullptr && isVisible() && !pause_->isChecked(); }

double TVerlauf::last_redraw_ms() const { return plot_ == nullptr ? 0 : plot_->last_redraw_ms(); }

void TVerlauf::apply_language(Language language) {
    language_ = language;
    setWindowTitle(text(history_texts::title, language));
    if (plot_ == nullptr) return;  // taken up when the controls are made
    apply_texts(this, history_window_texts, language);
    show_pause();
    plot_->apply_language(language);
    events_->set_language(language);
    show_status();
}
