#pragma once

#include <optional>

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include "report/service_report.h"
#include "ui/history/event_model.h"

// The service report as a PDF of A4 pages, in black text: its head, the
// module's configuration, the present values and lamps and the plot (its
// lines' colours and dashes kept) on the first page, the events of the span
// on the second and third.
namespace zelk20::ui {

class HistoryPlot;

// Writes it into `out`, open for writing; the reason when the drawing
// fails. Whether its bytes reached the file is for the caller to check:
// the PDF writer does not say.
std::optional<QString> write_report_pages(QIODevice& out, const report::ReportText& text, HistoryPlot& plot,
                                          const QList<EventRow>& events, Language language);

}  // namespace zelk20::ui
