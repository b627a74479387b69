#include "ui/history/history_plot.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "history/history_view.h"
#include "link/text_rules.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/history/plot_lines.h"
#include "ui/history/plot_marks.h"
#include "records/local_time.h"
#include "ui/message_text.h"

namespace zelk20::ui {

namespace {

using status_layout::measured_count;
using status_layout::threshold_count;

constexpr std::array<const char*, 3> channel_names = {"In1", "In2", "Out"};
// The quantity of each group of three measured values (voltages, currents,
// lowest voltages, highest currents), as the legend names it.
constexpr std::array<const char*, 4> quantity_names = {"U", "I", "Umin", "Imax"};
constexpr std::array<const char*, 2> axis_labels = {"U [V]", "I [A]"};
constexpr std::array<const char*, 2> units = {"V", "A"};
// A value axis with nothing shown on it, and the least margin above and below its values.
constexpr std::array<ValueRange, 2> empty_ranges = {ValueRange{0, 30}, ValueRange{0, 5}};
constexpr std::array<double, 2> least_margins = {0.5, 0.1};
// The lamps whose bands run along each plot's top: the hardware fault along
// both, the power-good alarms above, the over-currents below.
const std::array<std::vector<std::size_t>, 2> band_lanes = {std::vector<std::size_t>{6, 0, 1, 2},
                                                            std::vector<std::size_t>{6, 3, 4, 5}};
// How far from a point the readout still shows it, in pixels.
constexpr double readout_reach_pixels = 4;
// Beyond its text's height a threshold mark takes its padding and a little air.
constexpr double edge_mark_room = 8;
// A wheel step zooms the time axis by this factor.
constexpr double wheel_zoom = 0.85;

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

// A note over a plot in small text on a pale box.
QCPItemText* make_note(QCustomPlot* plot, QCPAxisRect* rect, Qt::Alignment alignment, double x, double y) {
    auto* note = new QCPItemText(plot);
    note->setClipAxisRect(rect);
    note->position->setType(QCPItemPosition::ptAxisRectRatio);
    note->position->setAxisRect(rect);
    note->position->setCoords(x, y);
    note->setPositionAlignment(alignment);
    note->setTextAlignment(Qt::AlignLeft);
    note->setFont(tahoma(11));
    note->setBrush(QColor(255, 255, 255, 220));
    note->setLayer("overlay");  // over the lines
    note->setPadding(QMargins(4, 2, 4, 2));
    note->setVisible(false);
    return note;
}

}  // namespace

HistoryPlot::HistoryPlot(History& history, QWidget* parent) : QWidget(parent), history_(history) {
    build_plot();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(plot_, 1);
    row->addLayout(build_legend());
    lines_ = std::make_unique<PlotLines>(series_, threshold_lines_);
    // Zero: the redraw runs once the event loop is free, after the frames of a poll tick.
    redraw_timer_ = make_timer(this, "redraw", std::chrono::milliseconds(0));
    redraw_timer_->setSingleShot(true);
    connect(redraw_timer_, &QTimer::timeout, this, [this] {
        if (!held_) update_view();
    });
}

HistoryPlot::~HistoryPlot() = default;

// Voltages above, currents below, on one time axis.
void HistoryPlot::build_plot() {
    plot_ = new QCustomPlot(this);
    plot_->setObjectName("diagramm");
    // A redraw per frame must stay cheap: thin lines without antialiasing,
    // drawn as polylines (QCustomPlot's "fast polylines" measured slower here).
    plot_->setNotAntialiasedElements(QCP::aeAll);
    // The value axes' numbers with the decimal comma, in both languages.
    plot_->setLocale(QLocale(QLocale::German, QLocale::Germany));
    plot_->plotLayout()->clear();
    plot_->addLayer("marken", plot_->layer("grid"), QCustomPlot::limAbove);
    auto* margins = new QCPMarginGroup(plot_);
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
    // The wheel and a drag move the time axis of both plots together, never the value axes.
    const QList<QCPAxis*> time_axes = {axis_rects_[0]->axis(QCPAxis::atBottom), axis_rects_[1]->axis(QCPAxis::atBottom)};
    for (QCPAxisRect* rect : axis_rects_) {
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        rect->setRangeDragAxes(time_axes, {});
        rect->setRangeZoomAxes(time_axes, {});
        rect->setRangeZoomFactor(wheel_zoom, 1);
    }
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    connect(axis_rects_[1]->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange&) {
                if (setting_view_) return;
                held_by_mouse();
                fit_value_axes();
            });
    connect(plot_, &QCustomPlot::mouseWheel, this, [this](QWheelEvent*) { held_by_mouse(); });
    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        if (event->buttons() == Qt::NoButton) show_readout(event->position().x());
    });
    // A double click brings the thresholds into view, or leaves them out again.
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) { show_thresholds_->toggle(); });
    plot_->installEventFilter(this);

    for (std::size_t r = 0; r < axis_rects_.size(); ++r) {
        marks_[r] = new PlotMarks(plot_, axis_rects_[r], band_lanes[r]);
        marks_[r]->setLayer("marken");
        marks_[r]->setObjectName(r == 0 ? "marken_u" : "marken_i");
        edge_marks_[r][0] = make_note(plot_, axis_rects_[r], Qt::AlignRight | Qt::AlignTop, 1, 0);
        edge_marks_[r][1] = make_note(plot_, axis_rects_[r], Qt::AlignRight | Qt::AlignBottom, 1, 1);
        edge_marks_[r][0]->setObjectName(r == 0 ? "grenze_oben_u" : "grenze_oben_i");
        edge_marks_[r][1]->setObjectName(r == 0 ? "grenze_unten_u" : "grenze_unten_i");
    }
    paused_note_ = make_note(plot_, axis_rects_[0], Qt::AlignHCenter | Qt::AlignTop, 0.5, 0);
    paused_note_->setObjectName("angehalten");
    paused_note_->setFont(tahoma(12, true));
    readout_ = make_note(plot_, axis_rects_[0], Qt::AlignLeft | Qt::AlignTop, 0, 0);
    readout_->setObjectName("ablesung");
    readout_->setClipToAxisRect(false);
    readout_->setPen(QPen(Qt::gray));
    readout_->position->setTypeX(QCPItemPosition::ptPlotCoords);
}

// The lines, each with a check box that shows or hides it, and the thresholds.
QLayout* HistoryPlot::build_legend() {
    auto* legend = new QVBoxLayout;
    legend_ = legend;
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
            box->setIconSize(legend_sample_size);
            box->setChecked(true);
            connect(box, &QCheckBox::toggled, this, [this, k](bool on) { set_series_visible(k, on); });
            series_boxes_[k] = box;
            legend->addWidget(box);
        }
        legend->addSpacing(4);
    }
    for (std::size_t k = 0; k < threshold_count; ++k) {
        // Thresholds 0 to 2 belong to the voltages of In1, In2, Out, 3 to 5 to the currents.
        threshold_lines_[k] = plot_->addGraph(series_[k]->keyAxis(), series_[k]->valueAxis());
        threshold_lines_[k]->setPen(QPen(series_colour(k), 1, Qt::DashLine));
        threshold_lines_[k]->setLineStyle(QCPGraph::lsStepLeft);
    }
    auto* dashed = new QLabel(this);
    dashed->setPixmap(dashed_icon().pixmap(legend_sample_size));
    auto* threshold_note = new QLabel(this);
    threshold_note->setObjectName("l_grenzwerte");
    auto* note_row = new QHBoxLayout;
    note_row->addWidget(dashed);
    note_row->addWidget(threshold_note, 1);
    legend->addLayout(note_row);
    // The alarm bands, each in its colour, named while one is in view.
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        auto* entry = new QWidget(this);
        auto* band = new QLabel(entry);
        band->setPixmap(band_icon(band_colour(lamp)).pixmap(legend_sample_size));
        auto* caption = new QLabel(entry);
        // Named after the lamp whose alarm it is: mb1_1 to mb1_6, mb1_8.
        caption->setObjectName(QString("band_mb1_%1").arg(lamp + 1 < lamp_count ? lamp + 1 : 8));
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(band);
        row->addWidget(caption, 1);
        entry->setVisible(false);
        band_entries_[lamp] = entry;
        band_captions_[lamp] = caption;
        legend->addWidget(entry);
    }
    // The thresholds take part in the value axes' range only when asked:
    // currents of 2 A under a 20 A threshold would otherwise be a flat line.
    show_thresholds_ = new QPushButton(this);
    show_thresholds_->setObjectName("grenzwerte_zeigen");
    show_thresholds_->setCheckable(true);
    connect(show_thresholds_, &QPushButton::toggled, this, [this] { update_view(); });
    legend->addWidget(show_thresholds_);
    legend->addStretch(1);
    return legend;
}

void HistoryPlot::add_below_legend(QWidget* control) { legend_->addWidget(control); }

void HistoryPlot::set_span(std::chrono::seconds span) {
    span_ = span;
    if (held_) return follow();
    update_view();
}

void HistoryPlot::follow() {
    held_ = false;
    rebuild();  // catch up with what came meanwhile
}

void HistoryPlot::hold() {
    held_ = true;
    update_view();
}

void HistoryPlot::held_by_mouse() {
    if (held_) return;
    held_ = true;
    paused_note_->setVisible(true);
    emit held_by_user();
}

void HistoryPlot::rebuild() {
    lines_->fill(history_);
    update_view();
}

void HistoryPlot::add_latest() { lines_->add_latest(history_); }

void HistoryPlot::redraw_soon() {
    if (redraw_timer_->isActive()) return;  // the redraw pending takes this frame along
    // A redraw before the time axis has moved by a pixel shows nothing new:
    // every frame on the one-minute view, about every four seconds on the hour.
    const double pixels = std::max(1, axis_rects_[1]->width());
    const auto step = std::chrono::milliseconds(static_cast<long>(1000.0 * static_cast<double>(span_.count()) / pixels));
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_redraw_);
    if (since >= step) {
        update_view();
    } else {
        redraw_timer_->start(step - since);
    }
}

void HistoryPlot::update_view() {
    redraw_timer_->stop();
    last_redraw_ = std::chrono::steady_clock::now();
    QCPAxis* time_axis = axis_rects_[1]->axis(QCPAxis::atBottom);
    if (!held_) {
        const double end = history_.axis_seconds(std::chrono::steady_clock::now());
        setting_view_ = true;
        for (QCPAxisRect* rect : axis_rects_) {
            rect->axis(QCPAxis::atBottom)->setRange(end - static_cast<double>(span_.count()), end);
        }
        setting_view_ = false;
    }
    // Over a few hours the seconds would crowd the labels.
    auto ticker = time_axis->ticker().dynamicCast<QCPAxisTickerDateTime>();
    ticker->setDateTimeFormat(time_axis->range().size() > 2 * 3600 ? "HH:mm" : "HH:mm:ss");
    fit_value_axes();
    // The notes at the top go below the alarm bands' lanes.
    for (std::size_t r = 0; r < axis_rects_.size(); ++r) {
        const double bands = marks_[r]->bands_height() + 2;
        const double below_bands = bands / std::max(4 * bands, static_cast<double>(axis_rects_[r]->height()));
        edge_marks_[r][0]->position->setCoords(1, below_bands);
        if (r == 0) paused_note_->position->setCoords(0.5, below_bands);
    }
    paused_note_->setVisible(held_);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void HistoryPlot::fit_value_axes() {
    const QCPRange keys = axis_rects_[1]->axis(QCPAxis::atBottom)->range();
    for (std::size_t r = 0; r < axis_rects_.size(); ++r) {
        std::optional<ValueRange> shown;
        std::vector<double> thresholds;
        std::vector<std::size_t> threshold_of;
        for (std::size_t k = 0; k < measured_count; ++k) {
            if (series_[k]->valueAxis() != axis_rects_[r]->axis(QCPAxis::atLeft) || !series_[k]->visible()) continue;
            bool found = false;
            const QCPRange range = series_[k]->getValueRange(found, QCP::sdBoth, keys);
            if (found) {
                shown = shown ? ValueRange{std::min(shown->lower, range.lower), std::max(shown->upper, range.upper)}
                              : ValueRange{range.lower, range.upper};
            }
            if (k >= threshold_count) continue;
            // A threshold as it stands at the view's end.
            const QCPGraphDataContainer& data = *threshold_lines_[k]->data();
            for (auto it = data.findEnd(keys.upper, false); it != data.constBegin();) {
                --it;
                if (it->key < keys.lower) break;
                if (std::isnan(it->value)) continue;
                thresholds.push_back(it->value);
                threshold_of.push_back(k);
                break;
            }
        }
        // The highest values stay clear of the lanes along the top where the alarm bands run.
        const double height = std::max(1, axis_rects_[r]->height());
        const double lanes = marks_[r]->bands_height() / height;
        // A mark of thresholds outside gets a room of its own at its edge, so that it hides no line.
        const double mark = (QFontMetricsF(edge_marks_[r][0]->font()).height() + edge_mark_room) / height;
        const ValueScale scale = value_scale(shown, thresholds, show_thresholds_->isChecked(), empty_ranges[r],
                                             least_margins[r], std::min(lanes, 0.5), std::min(mark, 0.2));
        axis_rects_[r]->axis(QCPAxis::atLeft)->setRange(scale.range.lower, scale.range.upper);
        const auto marked = [&](const std::vector<std::size_t>& outside, const char* arrow) {
            QStringList parts;
            for (std::size_t n : outside) {
                parts << QString("%1 %2").arg(channel_names[threshold_of[n] % 3]).arg(QString::fromStdString(
                             plain_tenths(static_cast<std::uint8_t>(std::lround(thresholds[n] * 10)))));
            }
            return parts.isEmpty() ? QString() : QString("%1 %2 %3").arg(arrow, parts.join("  "), units[r]);
        };
        const std::array<QString, 2> notes = {marked(scale.above, "\u25B2"), marked(scale.below, "\u25BC")};
        for (std::size_t edge = 0; edge < 2; ++edge) {
            edge_marks_[r][edge]->setText(notes[edge]);
            edge_marks_[r][edge]->setVisible(!notes[edge].isEmpty());
        }
        marks_[r]->set_marks(alarm_bands(history_, keys.lower, keys.upper), gap_spans(history_, keys.lower, keys.upper));
    }
    show_band_entries();
}

void HistoryPlot::show_band_entries() {
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        const bool in_view = std::any_of(marks_.begin(), marks_.end(), [lamp](const PlotMarks* marks) {
            return std::any_of(marks->bands().begin(), marks->bands().end(),
                               [lamp](const AlarmBand& band) { return band.lamp == lamp; });
        });
        if (band_entries_[lamp]->isVisibleTo(this) != in_view) band_entries_[lamp]->setVisible(in_view);
    }
}

void HistoryPlot::set_series_visible(std::size_t series, bool visible) {
    series_[series]->setVisible(visible);
    if (series < threshold_count) threshold_lines_[series]->setVisible(visible);
    if (isVisible()) update_view();
}

bool HistoryPlot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plot_ && event->type() == QEvent::Leave) hide_readout();
    return QWidget::eventFilter(watched, event);
}

void HistoryPlot::show_readout(double x_pixel) {
    QCPAxis* time_axis = axis_rects_[1]->axis(QCPAxis::atBottom);
    const QRect area = axis_rects_[1]->rect();
    if (x_pixel < area.left() || x_pixel > area.right()) return hide_readout();
    const double at = time_axis->pixelToCoord(x_pixel);
    const double reach = readout_reach_pixels * time_axis->range().size() / std::max(1, area.width());
    const std::optional<HistorySample> sample = history_.sample_at(at, reach);
    if (!sample) return hide_readout();
    readout_->setText(readout_text(*sample));
    readout_->position->setCoords(at, 0);
    // The box beside the pointer, on the side with room.
    const bool left_half = x_pixel < area.center().x();
    readout_->setPositionAlignment((left_half ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
    readout_->setVisible(true);
    for (PlotMarks* marks : marks_) marks->set_pointer(at);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void HistoryPlot::hide_readout() {
    if (!readout_->visible()) return;
    readout_->setVisible(false);
    for (PlotMarks* marks : marks_) marks->set_pointer(std::nullopt);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// The time, then each line shown with its value (older data: its lowest and
// highest in the bucket), then the lamps lit; or in a gap, why there is one.
QString HistoryPlot::readout_text(const HistorySample& sample) const {
    QStringList lines{QString::fromStdString(local_time_text(sample.time, LocalTimeForm::second))};
    switch (sample.gap) {
    case HistoryGap::silence: return (lines << text(history_texts::gap_silence, language_)).join('\n');
    case HistoryGap::hand_over: return (lines << text(history_texts::gap_hand_over, language_)).join('\n');
    case HistoryGap::clock_set: return (lines << text(history_texts::gap_clock_set, language_)).join('\n');
    case HistoryGap::none: break;
    }
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (std::size_t group : {0u, 2u, 1u, 3u}) {
            const std::size_t k = group * 3 + channel;
            if (!series_[k]->visible()) continue;
            // As the main window's value labels show the same number: "2,00 Adc", not "2 A".
            const std::string_view unit = measured_in_volts(k) ? volt_unit : ampere_unit;
            const auto low = QString::fromStdString(measured_text(sample.lowest.measured_hundredths[k], {}));
            const auto high = QString::fromStdString(measured_text(sample.highest.measured_hundredths[k], unit));
            const QString value =
                low + QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size())) == high
                    ? high
                    : text(history_texts::from_to, language_).arg(low, high);
            lines << QString("%1: %2").arg(series_[k]->name(), value);
        }
    }
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        if ((sample.highest.alarm & lamp_alarm_bits[lamp]) == 0) continue;
        lines << text(history_texts::alarm_lit, language_) + QString::fromUtf8(text_of(lamp_captions[lamp], language_).data());
    }
    return lines.join('\n');
}

void HistoryPlot::apply_language(Language language) {
    language_ = language;
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) band_captions_[lamp]->setText(band_caption(lamp));
    paused_note_->setText(text(history_texts::paused, language));
    if (readout_->visible()) hide_readout();
}

std::pair<std::chrono::system_clock::time_point, std::chrono::system_clock::time_point> HistoryPlot::shown_span() const {
    const QCPRange keys = axis_rects_[1]->axis(QCPAxis::atBottom)->range();
    return {history_.wall_time_at(keys.lower), history_.wall_time_at(keys.upper)};
}

double HistoryPlot::draw_legend(QPainter* painter, double width) const {
    const QFont legend_font = tahoma(11);
    const QFontMetricsF metrics(legend_font);
    const double line = metrics.height() + 2;
    struct Entry {
        QString name;
        QPen pen;
        std::optional<QColor> band;  // an alarm band's colour, drawn as a band, not a line
    };
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < measured_count; ++k) {
        if (series_[k]->visible()) entries.push_back({series_[k]->name(), QPen(series_colour(k), 2), std::nullopt});
    }
    entries.push_back({QString::fromUtf8(text_of(TextId::thresholds_legend, language_).data()),
                       QPen(Qt::darkGray, 2, Qt::DashLine), std::nullopt});
    // The alarms whose bands the view shows, each in its colour.
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        const bool shown = std::any_of(marks_.begin(), marks_.end(), [lamp](const PlotMarks* marks) {
            return std::any_of(marks->bands().begin(), marks->bands().end(),
                               [lamp](const AlarmBand& band) { return band.lamp == lamp; });
        });
        if (shown) entries.push_back({band_caption(lamp), QPen(band_colour(lamp).darker(140), 1), band_colour(lamp)});
    }
    // As many to a row as fit, each as wide as the widest.
    double widest = metrics.horizontalAdvance("Out Umin");
    for (const Entry& entry : entries) widest = std::max(widest, metrics.horizontalAdvance(entry.name));
    const double entry_width = 40 + widest + 16;
    const auto per_row = static_cast<std::size_t>(std::max(1.0, std::floor(width / entry_width)));
    const std::size_t rows = (entries.size() + per_row - 1) / per_row;
    if (painter == nullptr) return static_cast<double>(rows) * line;
    painter->save();
    painter->setFont(legend_font);
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const double x = static_cast<double>(n % per_row) * entry_width;
        const double y = static_cast<double>(n / per_row) * line;
        painter->setPen(entries[n].pen);
        if (entries[n].band) {
            painter->setBrush(*entries[n].band);
            painter->drawRect(QRectF(x, y + line / 2 - 3, 32, 6));
            painter->setBrush(Qt::NoBrush);
        } else {
            painter->drawLine(QPointF(x, y + line / 2), QPointF(x + 32, y + line / 2));
        }
        painter->setPen(Qt::black);
        painter->drawText(QRectF(x + 38, y, entry_width - 38, line), Qt::AlignLeft | Qt::AlignVCenter, entries[n].name);
    }
    painter->restore();
    return static_cast<double>(rows) * line;
}

QString HistoryPlot::band_caption(std::size_t lamp) const {
    return QString::fromUtf8(text_of(lamp_captions[lamp], language_).data());
}

QPixmap HistoryPlot::picture(const QStringList& title) {
    hide_readout();
    QPixmap drawn;
    without_paused_note([&] { drawn = plot_->toPixmap(); });
    const QFont title_font = tahoma(12, true);
    const QFontMetrics title_metrics(title_font);
    const int margin = 8;
    const int legend_width = drawn.width() - 2 * margin;
    const int header = margin + static_cast<int>(title.size()) * (title_metrics.height() + 2) +
                       static_cast<int>(std::ceil(draw_legend(nullptr, legend_width))) + margin;
    QPixmap whole(drawn.width(), drawn.height() + header);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    painter.setPen(Qt::black);
    painter.setFont(title_font);
    int y = margin;
    for (const QString& title_line : title) {
        painter.drawText(QRect(margin, y, drawn.width() - 2 * margin, title_metrics.height()), Qt::AlignLeft, title_line);
        y += title_metrics.height() + 2;
    }
    painter.translate(margin, y);
    draw_legend(&painter, legend_width);
    painter.resetTransform();
    painter.drawPixmap(0, header, drawn);
    return whole;
}

void HistoryPlot::draw_into(QCPPainter* painter, QSize size) {
    hide_readout();
    // The value axes fitted at the drawing's height, where the alarm bands'
    // lanes take another share of it than on the screen (or, in a window never
    // shown, than in a plot never laid out).
    const QRect on_screen = plot_->viewport();
    lay_out(QRect(QPoint(0, 0), size));
    fit_value_axes();
    without_paused_note([&] { plot_->toPainter(painter, size.width(), size.height()); });
    lay_out(on_screen);
    fit_value_axes();
}

void HistoryPlot::without_paused_note(const std::function<void()>& draw) {
    // "angehalten" tells the user at the screen that the view stands; a saved
    // picture or a report shows a span of its own, told in its title.
    const bool shown = paused_note_->visible();
    paused_note_->setVisible(false);
    draw();
    paused_note_->setVisible(shown);
}

void HistoryPlot::lay_out(const QRect& viewport) {
    plot_->setViewport(viewport);
    for (const auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout}) {
        plot_->plotLayout()->update(phase);
    }
}

double HistoryPlot::last_redraw_ms() const { return plot_->replotTime(false); }

}  // namespace zelk20::ui
