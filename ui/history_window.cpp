#include "ui/history_window.h"

#include <algorithm>
#include <span>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "ui/controls.h"
#include "ui/event_model.h"
#include "ui/file_dialogs.h"
#include "ui/fonts.h"
#include "ui/picture.h"
#include "ui/plot_lines.h"
#include "ui/window_place.h"

using namespace zelk20;

namespace zelk20::ui {

namespace {

using status_layout::measured_count;
using status_layout::threshold_count;

constexpr std::array<const char*, 3> channel_names = {"In1", "In2", "Out"};
// The quantity of each group of three measured values (voltages, currents,
// lowest voltages, highest currents), as the legend names it.
constexpr std::array<const char*, 4> quantity_names = {"U", "I", "Umin", "Imax"};
constexpr std::array<int, 3> view_minutes = {1, 10, 60};
constexpr int default_view = 1;  // ten minutes

// The size the window would like, and the share of its height the event
// list gets: a third, some ten rows, the rest for the plot.
constexpr QSize preferred_size{1100, 720};
constexpr int plot_share = 2;
constexpr int event_list_share = 1;
constexpr int event_list_minimum_rows = 4;

// Where the window keeps what the user arranged.
constexpr char geometry_key[] = "Verlauf/geometry";
constexpr char division_key[] = "Verlauf/division";
constexpr char time_span_key[] = "Verlauf/time_span";

QString text(const Message& message, Language language) { return QString::fromUtf8(message.in(language).data()); }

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

// The time axis runs on the monotonic clock; its labels are the wall-clock
// times the points had, so that a change of the computer's clock shows as a
// jump in the labels, not as points out of order.
class WallClockTicker : public QCPAxisTickerDateTime {
public:
    explicit WallClockTicker(const History& history) : history_(history) {}

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar format_char, int precision) override {
        // To the second the labels show: the two clocks drift apart by
        // milliseconds, which would otherwise make 10:15:00 read 10:14:59.
        const auto wall = std::chrono::round<std::chrono::seconds>(history_.wall_time_at(tick).time_since_epoch());
        return QCPAxisTickerDateTime::getTickLabel(static_cast<double>(wall.count()), locale, format_char, precision);
    }

private:
    const History& history_;
};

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
    build_controls();
    resize(preferred_size);
    restore_arrangement();
}

TVerlauf::~TVerlauf() {
    if (isVisible()) remember_arrangement();
}

void TVerlauf::build_controls() {
    build_plot();
    auto* plot_area = new QWidget(this);
    auto* plot_row = new QHBoxLayout(plot_area);
    plot_row->setContentsMargins(0, 0, 0, 0);
    plot_row->addWidget(plot_, 1);
    plot_row->addLayout(build_legend());

    split_ = new QSplitter(Qt::Vertical, this);
    split_->setObjectName("teilung");
    split_->addWidget(plot_area);
    split_->addWidget(build_event_table());
    split_->setStretchFactor(0, plot_share);
    split_->setStretchFactor(1, event_list_share);
    split_->setChildrenCollapsible(false);

    auto* whole = new QVBoxLayout(this);
    whole->addLayout(build_tool_row());
    whole->addWidget(status_);
    whole->addWidget(split_, 1);

    // Zero: the redraw runs once the event loop is free, after the frames of a poll tick.
    redraw_timer_ = make_timer(this, "redraw", std::chrono::milliseconds(0));
    redraw_timer_->setSingleShot(true);
    connect(redraw_timer_, &QTimer::timeout, this, [this] {
        if (plot_live()) update_view();
    });

    SaveDialog1 = make_save_dialog(this, "SaveDialog1", text(history_texts::plain_csv_filter, language_), "csv");
    // An existing file is asked about once, by the recording, which can also append to it.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);
    SaveDialog2 = make_save_dialog(this, "SaveDialog2", "PNG (*.png)", "png");
    show_status();
    update_view();
}

QLayout* TVerlauf::build_tool_row() {
    auto* span_caption = new QLabel(this);
    span_caption->setObjectName("l_zeitraum");
    zeitraum_ = new QComboBox(this);
    zeitraum_->setObjectName("zeitraum");
    for (int minutes : view_minutes) zeitraum_->addItem(QString("%1 min").arg(minutes));
    zeitraum_->setCurrentIndex(default_view);
    pause_ = new QPushButton(this);
    pause_->setObjectName("pause");
    pause_->setCheckable(true);
    aufnahme_ = new QPushButton(this);
    aufnahme_->setObjectName("aufnahme");
    auto* save_picture = new QPushButton(this);
    save_picture->setObjectName("bild_speichern");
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

    auto* row = new QHBoxLayout;
    for (QWidget* control : std::initializer_list<QWidget*>{span_caption, zeitraum_, pause_, aufnahme_, save_picture}) {
        row->addWidget(control);
    }
    row->addStretch(1);
    return row;
}

// Voltages above, currents below, on one time axis.
void TVerlauf::build_plot() {
    plot_ = new QCustomPlot(this);
    plot_->setObjectName("diagramm");
    // A redraw per frame must stay cheap: thin lines without antialiasing,
    // drawn as polylines (QCustomPlot's "fast polylines" measured slower here).
    plot_->setNotAntialiasedElements(QCP::aeAll);
    plot_->plotLayout()->clear();
    auto* margins = new QCPMarginGroup(plot_);
    const std::array<const char*, 2> axis_labels = {"U [V]", "I [A]"};
    QSharedPointer<QCPAxisTickerDateTime> clock_ticker(new WallClockTicker(history_));
    clock_ticker->setDateTimeFormat("HH:mm:ss");
    for (std::size_t r = 0; r < axis_rects_.size(); ++r) {
        auto* rect = new QCPAxisRect(plot_);
        plot_->plotLayout()->addElement(static_cast<int>(r), 0, rect);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        rect->axis(QCPAxis::atLeft)->setLabel(axis_labels[r]);
        rect->axis(QCPAxis::atBottom)->setTicker(clock_ticker);
        rect->axis(QCPAxis::atBottom)->setTickLabels(r == 1);
        for (QCPAxis* axis : rect->axes()) axis->setLabelFont(tahoma(12));
        axis_rects_[r] = rect;
    }
    connect(axis_rects_[1]->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::rangeChanged),
            axis_rects_[0]->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::setRange));
}

// The lines, each with a check box that shows or hides it, and the thresholds.
QLayout* TVerlauf::build_legend() {
    auto* legend = new QVBoxLayout;
    legend->setSpacing(2);
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (std::size_t group : {0u, 2u, 1u, 3u}) {  // U, Umin, I, Imax of one channel together
            const std::size_t k = group * 3 + channel;
            QCPAxisRect* rect = axis_rects_[measured_in_volts(k) ? 0 : 1];
            series_[k] = plot_->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            series_[k]->setPen(QPen(series_colour(k), 1));
            if (is_extreme(k)) series_[k]->setLineStyle(QCPGraph::lsStepLeft);
            series_[k]->setName(QString("%1 %2").arg(channel_names[channel], quantity_names[group]));
            auto* box = new QCheckBox(series_[k]->name(), this);
            box->setObjectName(QString("kurve_") + value_label_names[k].data());
            box->setIcon(line_icon(series_colour(k)));
            box->setChecked(true);
            connect(box, &QCheckBox::toggled, this, [this, k](bool on) { set_series_visible(k, on); });
            series_boxes_[k] = box;
            legend->addWidget(box);
        }
        legend->addSpacing(8);
    }
    for (std::size_t k = 0; k < threshold_count; ++k) {
        // Thresholds 0 to 2 belong to the voltages of In1, In2, Out, 3 to 5 to the currents.
        threshold_lines_[k] = plot_->addGraph(series_[k]->keyAxis(), series_[k]->valueAxis());
        threshold_lines_[k]->setPen(QPen(series_colour(k), 1, Qt::DashLine));
        threshold_lines_[k]->setLineStyle(QCPGraph::lsStepLeft);
    }
    auto* dashed = new QLabel(this);
    dashed->setPixmap(dashed_icon().pixmap(24, 12));
    auto* threshold_note = new QLabel(this);
    threshold_note->setObjectName("l_grenzwerte");
    auto* note_row = new QHBoxLayout;
    note_row->addWidget(dashed);
    note_row->addWidget(threshold_note, 1);
    legend->addLayout(note_row);
    legend->addStretch(1);
    return legend;
}

QWidget* TVerlauf::build_event_table() {
    event_model_ = new EventModel(history_, this);
    events_ = new QTableView(this);
    events_->setObjectName("events");
    events_->setModel(event_model_);
    events_->verticalHeader()->hide();
    const int row_height = events_->fontMetrics().height() + 4;
    events_->verticalHeader()->setDefaultSectionSize(row_height);
    events_->verticalHeader()->setMinimumSectionSize(row_height);
    events_->horizontalHeader()->setStretchLastSection(true);
    events_->setMinimumHeight(events_->horizontalHeader()->sizeHint().height() + event_list_minimum_rows * row_height +
                              2 * events_->frameWidth());
    // Row by row, so that the top row always shows whole under the header.
    events_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    events_->setSelectionBehavior(QAbstractItemView::SelectRows);
    events_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fit_event_columns();
    return events_;
}

void TVerlauf::fit_event_columns() {
    const QFontMetrics metrics(events_->font());
    const int padding =
        2 * metrics.averageCharWidth() + 2 * events_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    events_->setColumnWidth(0, metrics.horizontalAdvance("2026-12-31 23:59:59,999 +00:00") + padding);
    int widest = 0;
    for (const QString& name : event_model_->event_names()) widest = std::max(widest, metrics.horizontalAdvance(name));
    events_->setColumnWidth(1, widest + padding);
}

void TVerlauf::frame_taken(const StatusValues& values, Moment at) {
    const std::vector<HistoryEvent> events = history_.frame(at, values);
    if (frames_file_) frames_file_->add(csv_row(at.wall, values, recording_format_));
    note(events);
    if (events.empty()) event_model_->follow();  // events may have aged out
    if (frames_file_ && !frames_file_->good()) show_failure(frames_name_, *frames_file_);
    if (!plot_live()) return;
    append_to_plot(history_.points().back());
    redraw_soon();
}

void TVerlauf::watchdog_tick(bool silent, Moment at) {
    // Once a second: a file deleted or moved away would take the rows into nothing.
    if (recording()) {
        frames_file_->check_place();
        events_file_->check_place();
        if (!frames_file_->good()) {
            show_failure(frames_name_, *frames_file_);
        } else if (!events_file_->good()) {
            show_failure(events_name_, *events_file_);
        }
    }
    if (auto event = history_.watchdog(at, silent)) {
        note({&*event, 1});
    } else {
        event_model_->follow();
    }
    // Frames move the time axis on; over a silence this tick does.
    if (plot_live() && silent) redraw_soon();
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
    note({&event, 1});
}

void TVerlauf::note(std::span<const HistoryEvent> events) {
    if (events.empty()) return;
    // A list looked at from its top stays at its top, so that the newest row shows whole.
    const bool at_top = events_->verticalScrollBar()->value() == events_->verticalScrollBar()->minimum();
    event_model_->follow();
    if (at_top) events_->scrollToTop();
    record(events);
}

void TVerlauf::record(std::span<const HistoryEvent> events) {
    if (!events_file_) return;
    for (const HistoryEvent& event : events) events_file_->add(csv_row(event, recording_format_));
    if (!events_file_->good()) show_failure(events_name_, *events_file_);
}

void TVerlauf::aufnahmeClick() {
    if (recording()) {
        stop_recording();
        recorded_ = true;
        show_status();
        return;
    }
    QStringList filters;
    for (const RecordingFormat& offered : recording_formats) filters << text(*offered.filter, language_);
    SaveDialog1->setNameFilters(filters);
    // The format of the last recording is offered first.
    for (std::size_t k = 0; k < recording_formats.size(); ++k) {
        if (recording_formats[k].format == recording_format_) SaveDialog1->selectNameFilter(filters[static_cast<int>(k)]);
    }
    const std::optional<QString> chosen_file = run_file_dialog(SaveDialog1, last_recording_);
    if (!chosen_file) return;
    const auto chosen_filter =
        static_cast<std::size_t>(std::max<qsizetype>(0, filters.indexOf(SaveDialog1->selectedNameFilter())));
    recording_format_ = recording_formats[chosen_filter].format;
    const QString frames = *chosen_file;
    const QFileInfo chosen(frames);
    const QString events = chosen.dir().filePath(chosen.completeBaseName() + "-events.csv");
    const std::filesystem::path frames_path(frames.toStdU16String());
    const std::filesystem::path events_path(events.toStdU16String());
    const std::string frames_header = csv_header(recording_format_);
    const std::string events_header = history_events_csv_header(recording_format_);
    failed_file_.clear();
    recorded_ = false;
    frames_name_ = QDir::toNativeSeparators(frames);
    events_name_ = QDir::toNativeSeparators(events);
    QStringList existing;
    for (const QString& name : {frames_name_, events_name_}) {
        if (QFileInfo::exists(name)) existing << name;
    }
    LogFile::Start start = LogFile::Start::replace;
    if (!existing.isEmpty()) {
        const std::optional<LogFile::Start> answer = ask_about_existing(existing);
        if (!answer) return show_status();
        start = *answer;
    }
    if (start == LogFile::Start::append) {
        if (existing_log_start(frames_path, frames_header, recording_format_) == LogStart::other) {
            return show_failure(frames_name_, {}, history_texts::header_differs);
        }
        if (existing_log_start(events_path, events_header, recording_format_) == LogStart::other) {
            return show_failure(events_name_, {}, history_texts::header_differs);
        }
    }
    {
        // The values' file is emptied only when the events file is not another
        // program's: its lock is tried first, without emptying anything.
        LogFile events_probe;
        (void)events_probe.open(events_path, LogFile::Start::append);
        if (events_probe.locked_by_another()) return show_failure(events_name_, {}, history_texts::file_in_use);
    }
    frames_file_.emplace(frames_path, frames_header, recording_format_, start);
    if (!frames_file_->good()) return show_failure(frames_name_, *frames_file_);
    events_file_.emplace(events_path, events_header, recording_format_, start);
    if (!events_file_->good()) return show_failure(events_name_, *events_file_);
    // Alarms lit before the recording began would otherwise have no row until they go off.
    record(history_.standing_alarms(std::chrono::system_clock::now()));
    if (!recording()) return;
    show_status();
    emit recording_changed(frames);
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

void TVerlauf::stop_recording() {
    const bool was_recording = recording();
    frames_file_.reset();
    events_file_.reset();
    if (was_recording) emit recording_changed({});
}

void TVerlauf::show_failure(const QString& file, const CsvFile& written) {
    if (written.locked_by_another()) return show_failure(file, {}, history_texts::file_in_use);
    if (written.gone()) return show_failure(file, {}, history_texts::file_gone);
    show_failure(file, QString::fromLocal8Bit(written.error().message().c_str()), history_texts::file_not_written);
}

void TVerlauf::show_failure(const QString& file, const QString& reason, const Message& what) {
    stop_recording();
    recorded_ = false;
    failed_file_ = file;
    failure_reason_ = reason;
    failure_text_ = &what;
    show_status();
}

void TVerlauf::show_status() {
    const bool on = recording();
    aufnahme_->setText(text(on ? history_texts::stop_recording : history_texts::record, language_));
    aufnahme_->setIcon(on ? recording_icon() : QIcon());
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, failed_file_.isEmpty() ? QColor(Qt::black) : QColor(Qt::red));
    status_->setPalette(palette);
    if (!failed_file_.isEmpty()) {
        status_->setText(text(*failure_text_, language_) + failed_file_ +
                         (failure_reason_.isEmpty() ? QString() : " (" + failure_reason_ + ")"));
    } else if (on) {
        status_->setText(text(history_texts::recording_to, language_) + frames_name_ + ", " + events_name_);
    } else if (recorded_) {
        status_->setText(text(history_texts::recorded_to, language_) + frames_name_ + ", " + events_name_);
    } else {
        status_->clear();
    }
    status_->setToolTip(status_->text());
    status_->setVisible(!status_->text().isEmpty());
}

void TVerlauf::bild_speichernClick() {
    const std::optional<QString> chosen = run_file_dialog(SaveDialog2, last_picture_);
    if (!chosen) return;
    const QString file = *chosen;
    if (!isVisible()) rebuild_plot();
    failed_file_.clear();
    recorded_ = false;
    // Through a file of our own, which says why when it cannot be written.
    QFile picture(file);
    if (!picture.open(QIODevice::WriteOnly) || !plot_->toPixmap().save(&picture, "PNG")) {
        failed_file_ = QDir::toNativeSeparators(file);
        failure_reason_ = picture.errorString();
        failure_text_ = &history_texts::file_not_written;
    }
    show_status();
}

void TVerlauf::pauseClick() {
    if (pause_->isChecked()) {
        paused_at_ = history_.axis_seconds(std::chrono::steady_clock::now());
    } else {
        rebuild_plot();  // catch up with what came meanwhile
    }
}

void TVerlauf::zeitraumChange() {
    if (isVisible()) update_view();
}

void TVerlauf::open_beside(const QRect& main_frame, const QMargins& frame) {
    std::optional<QPoint> corner;
    if (!placed_ && !restoreGeometry(QSettings().value(geometry_key).toByteArray())) {
        const QScreen* screen = QGuiApplication::screenAt(main_frame.center());
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        const QRect place = beside_or_below(screen->availableGeometry(), main_frame, frame, preferred_size,
                                            minimumSizeHint());
        resize(place.size().shrunkBy(frame));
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
    if (!pause_->isChecked()) rebuild_plot();
}

void TVerlauf::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    remember_arrangement();
}

void TVerlauf::remember_arrangement() const {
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

bool TVerlauf::plot_live() const { return isVisible() && !pause_->isChecked(); }

void TVerlauf::rebuild_plot() {
    fill_lines(history_.points(), series_, threshold_lines_);
    update_view();
}

void TVerlauf::append_to_plot(const HistoryPoint& point) {
    add_to_lines(point, history_.points().front().axis, series_, threshold_lines_);
}

void TVerlauf::redraw_soon() {
    if (redraw_timer_->isActive()) return;  // the redraw pending takes this frame along
    // A redraw before the time axis has moved by a pixel shows nothing new:
    // every frame on the one-minute view, about every four seconds on the hour.
    const double pixels = std::max(1, axis_rects_[1]->width());
    const auto step = std::chrono::milliseconds(
        static_cast<long>(60'000.0 * view_minutes[static_cast<std::size_t>(std::max(0, zeitraum_->currentIndex()))] / pixels));
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_redraw_);
    if (since >= step) {
        update_view();
    } else {
        redraw_timer_->start(step - since);
    }
}

void TVerlauf::update_view() {
    redraw_timer_->stop();
    last_redraw_ = std::chrono::steady_clock::now();
    const double end = pause_->isChecked() ? paused_at_ : history_.axis_seconds(std::chrono::steady_clock::now());
    const double span = 60.0 * view_minutes[static_cast<std::size_t>(std::max(0, zeitraum_->currentIndex()))];
    const QCPRange keys(end - span, end);
    axis_rects_[1]->axis(QCPAxis::atBottom)->setRange(keys);
    // Each value axis spans what its shown lines hold in view, thresholds included.
    for (std::size_t r = 0; r < axis_rects_.size(); ++r) {
        QCPRange values;
        bool any = false;
        for (QCPGraph* graph : axis_rects_[r]->graphs()) {
            if (!graph->visible()) continue;
            bool found = false;
            const QCPRange range = graph->getValueRange(found, QCP::sdBoth, keys);
            if (!found) continue;
            values = any ? QCPRange(std::min(values.lower, range.lower), std::max(values.upper, range.upper)) : range;
            any = true;
        }
        if (!any) values = r == 0 ? QCPRange(0, 30) : QCPRange(0, 5);
        const double margin = std::max(0.05 * values.size(), r == 0 ? 0.5 : 0.1);
        axis_rects_[r]->axis(QCPAxis::atLeft)->setRange(values.lower - margin, values.upper + margin);
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TVerlauf::set_series_visible(std::size_t series, bool visible) {
    series_[series]->setVisible(visible);
    if (series < threshold_count) threshold_lines_[series]->setVisible(visible);
    if (isVisible()) update_view();
}

double TVerlauf::last_redraw_ms() const { return plot_->replotTime(false); }

void TVerlauf::apply_language(Language language) {
    language_ = language;
    setWindowTitle(text(history_texts::title, language));
    apply_texts(this, history_window_texts, language);
    event_model_->set_language(language);
    fit_event_columns();
    show_status();
}
