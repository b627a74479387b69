#include "ui/history/report_pages.h"

#include <algorithm>
#include <array>

#include <QPageLayout>
#include <QPdfWriter>

#include <qcustomplot.h>

#include "ui/fonts.h"
#include "ui/history/history_plot.h"
#include "ui/message_text.h"

namespace zelk20::ui {

namespace {

// The page is laid out in units of 1/96 inch, as the window's pixels.
constexpr double units_per_inch = 96;
constexpr double page_margin_mm = 15;
// The plot's size on the page (scaled to the page's width), and the pages the events may fill.
constexpr QSize plot_size{900, 560};
constexpr int event_pages = 2;

QString from_utf8(const std::string& text) { return QString::fromStdString(text); }
// Lines of text from the top of a page down.
class PageWriter {
public:
    PageWriter(QCPPainter& painter, double width) : painter_(painter), width_(width) {}

    void line(const QString& words, const QFont& font, double space_before = 0) {
        y_ += space_before;
        painter_.setFont(font);
        const QRectF area(0, y_, width_, 1000);
        const QRectF used = painter_.boundingRect(area, Qt::AlignLeft | Qt::TextWordWrap, words);
        painter_.drawText(area, Qt::AlignLeft | Qt::TextWordWrap, words);
        y_ += used.height();
    }
    double y() const { return y_; }
    void move_to(double y) { y_ = y; }

private:
    QCPPainter& painter_;
    double width_;
    double y_ = 0;
};

}  // namespace

std::optional<QString> write_report_pages(QIODevice& out, const report::ReportText& report, HistoryPlot& plot,
                                          const QList<EventRow>& events, Language language) {
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(page_margin_mm, page_margin_mm, page_margin_mm, page_margin_mm),
                          QPageLayout::Millimeter);
    writer.setTitle(from_utf8(report.title));
    writer.setCreator("zelk20");
    QCPPainter painter(&writer);
    if (!painter.isActive()) return QString("PDF");
    // As vectors, the thin lines and their dashes scaled with the page, not a device pixel wide.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic);
    const double scale = writer.resolution() / units_per_inch;
    painter.scale(scale, scale);
    const double width = writer.width() / scale;
    const double height = writer.height() / scale;
    painter.setPen(Qt::black);
    const QFont title_font = tahoma(20, true);
    const QFont heading_font = tahoma(14, true);
    const QFont body_font = tahoma(12);
    const QFont small_font = tahoma(10);

    PageWriter page(painter, width);
    page.line(from_utf8(report.title), title_font);
    for (const std::string& head : report.head) page.line(from_utf8(head), body_font, 2);
    page.line(from_utf8(report.configuration_heading), heading_font, 14);
    for (const std::string& configured : report.configuration) page.line(from_utf8(configured), body_font, 2);
    page.line(from_utf8(report.present_heading), heading_font, 14);
    for (const std::string& present : report.present) page.line(from_utf8(present), body_font, 2);
    page.line(from_utf8(report.plot_heading), heading_font, 14);
    painter.save();
    painter.translate(0, page.y() + 6);
    const double legend = plot.draw_legend(&painter, width);
    painter.restore();
    page.move_to(page.y() + 6 + legend);
    // The plot as vectors, scaled down to the page's width.
    const double plot_scale = std::min(width / plot_size.width(), (height - page.y() - 8) / plot_size.height());
    painter.save();
    painter.translate(0, page.y() + 8);
    painter.scale(plot_scale, plot_scale);
    plot.draw_into(&painter, plot_size);
    painter.restore();

    // The events, newest first, in three columns; those that do not fit said by their number.
    writer.newPage();
    painter.setPen(Qt::black);
    page.move_to(0);
    page.line(from_utf8(report.events_heading), heading_font);
    painter.setFont(small_font);
    const double row_height = QFontMetricsF(small_font).height() + 2;
    const std::array<double, 3> columns = {0, 0.30 * width, 0.55 * width};
    // The state column elided as the window's list elides it: a path in its middle.
    const auto draw_row = [&](double y, const EventRow& row) {
        for (std::size_t column = 0; column < columns.size(); ++column) {
            const double right = column + 1 < columns.size() ? columns[column + 1] - 6 : width;
            const QRectF cell(columns[column], y, right - columns[column], row_height);
            const Qt::TextElideMode elide = column + 1 == columns.size() ? row.state_elide : Qt::ElideRight;
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                             elided_state(row.texts.value(static_cast<int>(column)), elide, QFontMetricsF(painter.font()),
                                          cell.width()));
        }
    };
    if (events.isEmpty()) page.line(text(history_texts::report_no_events, language), body_font, 6);
    if (!events.isEmpty()) {
        // The list's column headings, as the window shows them.
        painter.setFont(tahoma(10, true));
        draw_row(page.y() + 6, {.texts = {text(history_texts::time_column, language),
                                          text(history_texts::event_column, language),
                                          text(history_texts::state_column, language)}});
        painter.setFont(small_font);
        page.move_to(page.y() + 6 + row_height);
    }
    const double first_top = page.y() + 6;
    const auto rows_from = [&](double top) { return static_cast<qsizetype>((height - top) / row_height); };
    const qsizetype room = rows_from(first_top) + (event_pages - 1) * rows_from(0);
    // Those that do not fit are said by their number, on the last row.
    const qsizetype shown = events.size() <= room ? events.size() : room - 1;
    double y = first_top;
    for (qsizetype row = 0; row <= shown && row < events.size(); ++row) {
        if (y + row_height > height) {
            writer.newPage();
            painter.setPen(Qt::black);
            y = 0;
        }
        if (row == shown) {
            painter.drawText(QRectF(0, y, width, row_height), Qt::AlignLeft | Qt::AlignVCenter,
                             text(history_texts::report_more_events, language).arg(events.size() - shown));
            break;
        }
        draw_row(y, events[row]);
        y += row_height;
    }
    if (!painter.end()) return QString("PDF");
    return std::nullopt;
}

}  // namespace zelk20::ui
