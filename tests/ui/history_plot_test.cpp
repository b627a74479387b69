// The history window's plot: points, views and pause, zoom and drag, the readout, alarm bands, value axes and the day's buckets.
#include "tests/ui/history_window_fixture.h"

class HistoryPlotTest : public HistoryWindowFixture {
    Q_OBJECT

private slots:
    void frames_become_points_in_volts_and_amperes();
    void views_and_pause_data();
    void views_and_pause();
    void wheel_zooms_about_the_pointer_and_a_drag_moves_the_view();
    void readout_names_the_values_lamps_and_gaps_data();
    void readout_names_the_values_lamps_and_gaps();
    void alarm_bands_follow_the_module_s_alarm();
    void value_axes_show_the_values_and_mark_thresholds_outside();
    void day_view_keeps_a_one_frame_dip();
    void lines_shown_live_fold_into_buckets_as_a_rebuild_does();
    void lines_drawn_afresh_hold_the_bucket_still_filling();
};

void HistoryPlotTest::frames_become_points_in_volts_and_amperes() {
    start({.frame_content = numbered_frame});
    QTRY_VERIFY(points() >= 6);
    for (const HistoryPoint& point : verlauf()->history().points()) {
        const std::size_t number = point.values.measured_hundredths[3] + 1000u * point.values.measured_hundredths[4];
        QCOMPARE(point.values, accepted_status_values(numbered_frame(number)).value());
    }
    // The plot's last point of every series: the value sent, in volts or amperes.
    const std::size_t at_plot = points();
    const StatusValues sent = verlauf()->history().points().back().values;
    for (std::size_t k = 0; k < 12; ++k) {
        QCPGraph* graph = graph_named(plot(), series_names[static_cast<int>(k)]);
        // Lowest voltages and highest currents are kept as steps, from their changes.
        if (k < 6) QCOMPARE(static_cast<std::size_t>(graph->data()->size()), at_plot);
        QCOMPARE(values_of(graph).last(), sent.measured_hundredths[k] / 100.0);
        QCOMPARE(graph->valueAxis()->label(), QString(measured_in_volts(k) ? "U [V]" : "I [A]"));
    }
    const QList<double> i1 = values_of(graph_named(plot(), "In1 I"));
    QCOMPARE(i1[i1.size() - 1] - i1[i1.size() - 2], 0.01);  // numbered frames count up in I1
    QCOMPARE(events()->rowCount(), 0);
}

void HistoryPlotTest::views_and_pause_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<double>("seconds");
    QTest::newRow("1 min") << 0 << 60.0;
    QTest::newRow("10 min") << 1 << 600.0;
    QTest::newRow("60 min") << 2 << 3600.0;
}

void HistoryPlotTest::views_and_pause() {
    QFETCH(int, view);
    QFETCH(double, seconds);
    start();
    auto* span = control<QComboBox>(verlauf(), "zeitraum");
    QCOMPARE(span->currentText(), QString("10 min"));
    span->setCurrentIndex(view);
    QCOMPARE(span->currentText(), QString("%1 min").arg(seconds / 60));
    QTRY_VERIFY(points() >= 2);
    QCPAxis* time_axis = graph_named(plot(), "In1 I")->keyAxis();
    QCOMPARE(time_axis->range().size(), seconds);
    // The view ends at the latest frame; on the longer views it moves on a
    // pixel at a time, so the newest points may run a little ahead of it.
    QTRY_VERIFY(graph_named(plot(), "In1 I")->data()->constEnd()[-1].key - time_axis->range().upper <= seconds / 100);

    // Paused, the view stands still while the history goes on.
    auto* pause = control<QPushButton>(verlauf(), "pause");
    pause->click();
    QVERIFY(pause->isChecked());
    const QCPRange frozen = time_axis->range();
    const int plotted = graph_named(plot(), "In1 U")->data()->size();
    const std::size_t at = points();
    QTRY_VERIFY(points() >= at + 3);
    QCOMPARE(time_axis->range(), frozen);
    QCOMPARE(graph_named(plot(), "In1 U")->data()->size(), plotted);
    pause->click();
    QCOMPARE(static_cast<std::size_t>(graph_named(plot(), "In1 U")->data()->size()), points());
    QVERIFY(time_axis->range().upper > frozen.upper);

    // A line switched off takes its threshold with it.
    control<QCheckBox>(verlauf(), "kurve_u2")->setChecked(false);
    QVERIFY(!graph_named(plot(), "In2 U")->visible());
    int dashed_shown = 0;
    for (int k = 0; k < plot()->graphCount(); ++k) {
        QCPGraph* graph = plot()->graph(k);
        if (graph->pen().style() == Qt::DashLine && graph->visible()) ++dashed_shown;
    }
    QCOMPARE(dashed_shown, 5);
}

void HistoryPlotTest::wheel_zooms_about_the_pointer_and_a_drag_moves_the_view() {
    TVerlauf window;
    window.show();
    KnownMinute minute;
    minute.feed(window);
    control<QComboBox>(&window, "zeitraum")->setCurrentIndex(0);  // a minute
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCPAxis* time = plot->axisRect(1)->axis(QCPAxis::atBottom);
    QTRY_VERIFY(time->range().contains(minute.axis.back()));  // the redraw the frames asked for
    plot->replot();
    auto* pause = control<QPushButton>(&window, "pause");

    // A wheel step up over frame 25: the span shrinks, frame 25 stays under the pointer.
    const QPointF at = pixel_at(plot, minute.axis[25]);
    QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    QCOMPARE_LT(time->range().size(), 59.0);
    QCOMPARE_GT(time->range().size(), 40.0);
    QVERIFY(std::abs(time->pixelToCoord(at.x()) - minute.axis[25]) < 0.05);
    // The view then stands as with the pause, also in the other plot.
    QVERIFY(pause->isChecked());
    QCOMPARE(pause->text(), QString("Weiter"));
    QCOMPARE(plot->axisRect(0)->axis(QCPAxis::atBottom)->range(), time->range());

    // Dragged 100 pixels to the right: earlier times come into view.
    const QCPRange before = time->range();
    const double seconds_per_pixel = before.size() / plot->axisRect(1)->width();
    send_mouse(plot, QEvent::MouseButtonPress, at, Qt::LeftButton);
    send_mouse(plot, QEvent::MouseMove, at + QPointF(50, 0), Qt::LeftButton);
    send_mouse(plot, QEvent::MouseMove, at + QPointF(100, 0), Qt::LeftButton);
    send_mouse(plot, QEvent::MouseButtonRelease, at + QPointF(100, 0), Qt::NoButton);
    QVERIFY(std::abs(before.upper - time->range().upper - 100 * seconds_per_pixel) < 2 * seconds_per_pixel);
    QCOMPARE(time->range().size(), before.size());
    // Frames go on into the history; the view stays where it was left.
    const QCPRange left = time->range();
    window.frame_taken(window.history().points().back().values);
    QCOMPARE(time->range(), left);
    // "Weiter" brings it back to now, at the view's span.
    pause->click();
    QCOMPARE(time->range().size(), 60.0);
    QVERIFY(time->range().upper > minute.axis.back());
    QCOMPARE(pause->text(), QString("Pause"));
}

void HistoryPlotTest::readout_names_the_values_lamps_and_gaps_data() {
    QTest::addColumn<int>("frame");   // the frame pointed at; -1 in the silence, -2 in the hand-over
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("expected");  // after the time line
    // The values as the main window's labels show them: units Vdc and Adc,
    // two decimals below 10, one from 10 on (cut, not rounded).
    QTest::newRow("frame 25, In1 over-current lit") << 25 << false << "In1 U: 24,2 Vdc\nIn1 I: 2,00 Adc\nAlarm: Überstrom I1";
    QTest::newRow("frame 25 in English") << 25 << true << "In1 U: 24,2 Vdc\nIn1 I: 2,00 Adc\nalarm: overcurrent I1";
    QTest::newRow("frame 5, no lamp lit") << 5 << false << "In1 U: 24,0 Vdc\nIn1 I: 2,00 Adc";
    QTest::newRow("in the silent spell") << -1 << false << "Lücke: keine Daten vom Modul";
    QTest::newRow("in the hand-over") << -2 << true << "gap: port handed to the configuration window";
}

void HistoryPlotTest::readout_names_the_values_lamps_and_gaps() {
    QFETCH(int, frame);
    QFETCH(bool, english);
    QFETCH(QString, expected);
    TVerlauf window;
    window.show();
    KnownMinute minute;
    minute.feed(window);
    control<QComboBox>(&window, "zeitraum")->setCurrentIndex(0);
    // Only In1's voltage and current shown.
    for (const char* off : {"kurve_u2", "kurve_uout", "kurve_i2", "kurve_iout", "kurve_umin1", "kurve_umin2",
                            "kurve_uminout", "kurve_imax1", "kurve_imax2", "kurve_imaxout"}) {
        control<QCheckBox>(&window, off)->setChecked(false);
    }
    if (english) window.apply_language(Language::english);
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(plot->axisRect(1)->axis(QCPAxis::atBottom)->range().contains(minute.axis.back()));
    plot->replot();
    const double at = frame >= 0 ? minute.axis[static_cast<std::size_t>(frame)]
                      : frame == -1 ? (minute.axis[29] + minute.axis[30]) / 2
                                    : (minute.axis[39] + minute.axis[40]) / 2;
    send_mouse(plot, QEvent::MouseMove, pixel_at(plot, at), Qt::NoButton);
    auto* readout = control<QCPItemText>(&window, "ablesung");
    QVERIFY(readout->visible());
    const QStringList lines = readout->text().split('\n');
    if (frame >= 0) QCOMPARE(lines.value(0), local(minute.wall[static_cast<std::size_t>(frame)]));
    QCOMPARE(lines.mid(1).join('\n'), expected);
    // Leaving the plot takes the readout away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    QVERIFY(!readout->visible());
}

void HistoryPlotTest::alarm_bands_follow_the_module_s_alarm() {
    start({}, {.alarm = 0x00});
    control<QComboBox>(verlauf(), "zeitraum")->setCurrentIndex(0);
    QTRY_VERIFY(points() >= 2);
    module->set_faults({.alarm = 0x90});  // In2 over-current and the hardware fault
    QTRY_COMPARE(events()->rowCount(), 2);
    const std::size_t lit = points();
    QTRY_VERIFY(points() >= lit + 3);
    module->set_faults({.alarm = 0x00});
    QTRY_COMPARE(events()->rowCount(), 4);
    const std::size_t off = points();
    QTRY_VERIFY(points() >= off + 2);
    verlauf()->findChild<ui::HistoryPlot*>()->update_view();
    const auto* currents = control<ui::PlotMarks>(verlauf(), "marken_i");
    const auto* voltages = control<ui::PlotMarks>(verlauf(), "marken_u");
    // In2's over-current (lamp 5 of 7, index 4) below, the hardware fault (index 6) in both plots.
    QCOMPARE(currents->bands().size(), std::size_t{2});
    QCOMPARE(voltages->bands().size(), std::size_t{2});
    const auto& points_kept = verlauf()->history().points();
    double first_lit = 0;
    double first_off = 0;
    for (std::size_t k = 1; k < points_kept.size(); ++k) {
        if (points_kept[k].values.alarm == 0x90 && points_kept[k - 1].values.alarm == 0x00) first_lit = points_kept[k].axis;
        if (points_kept[k].values.alarm == 0x00 && points_kept[k - 1].values.alarm == 0x90) first_off = points_kept[k].axis;
    }
    QCOMPARE(currents->bands()[0], (AlarmBand{4, first_lit, first_off}));
    QCOMPARE(currents->bands()[1], (AlarmBand{6, first_lit, first_off}));
    QCOMPARE(voltages->bands()[1].lamp, std::size_t{6});
    // The legend names the alarms whose bands are in view, and only those.
    QStringList named;
    for (QLabel* caption : verlauf()->findChildren<QLabel*>(QRegularExpression("^band_mb1_"))) {
        if (caption->isVisibleTo(verlauf())) named << caption->objectName() + ": " + caption->text();
    }
    named.sort();
    QCOMPARE(named, (QStringList{"band_mb1_5: Überstrom I2", "band_mb1_8: Hardwarefehler"}));
    // A colour for each alarm: the lanes of one plot are told apart by colour, not only by place.
    for (const std::vector<std::size_t>& plot_lanes : {std::vector<std::size_t>{6, 0, 1, 2}, std::vector<std::size_t>{6, 3, 4, 5}}) {
        QSet<QRgb> colours;
        for (std::size_t lamp : plot_lanes) colours.insert(ui::band_colour(lamp).rgb());
        QCOMPARE(colours.size(), 4);
    }
    QCOMPARE(ui::band_colour(2), QColor(211, 47, 40));  // the output's power-good keeps its lamp's red
}

void HistoryPlotTest::value_axes_show_the_values_and_mark_thresholds_outside() {
    TVerlauf window;
    window.show();
    KnownMinute minute;
    minute.feed(window);
    control<QComboBox>(&window, "zeitraum")->setCurrentIndex(0);
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    QCPAxis* currents = plot->axisRect(1)->axis(QCPAxis::atLeft);
    QCPAxis* voltages = plot->axisRect(0)->axis(QCPAxis::atLeft);
    // Currents of 1,5 to 4,5 A under thresholds of 5 and 8 A; voltages of 23 to 24,5 V over 20,4 V
    // (once the redraw the frames asked for has run).
    QTRY_VERIFY(voltages->range().lower > 20.4);
    QCOMPARE_LT(currents->range().upper, 8.0);
    QCOMPARE_GT(currents->range().lower, 1.0);
    // The highest current stays below the lanes of the alarm bands along the top.
    const double lanes = 1 + 4 * (5 + 1);  // three over-currents and the hardware fault
    QCOMPARE_GE(currents->coordToPixel(4.5), plot->axisRect(1)->top() + lanes);
    auto* above = control<QCPItemText>(&window, "grenze_oben_i");
    auto* below = control<QCPItemText>(&window, "grenze_unten_u");
    QVERIFY(above->visible());
    // Marked at the edge: the thresholds over the axis, and only those.
    const QString five_amperes = currents->range().upper < 5.0 ? "In1 5  In2 5  " : "";
    QCOMPARE(above->text(), "\u25B2 " + five_amperes + "Out 8 A");
    QVERIFY(below->visible());
    QCOMPARE(below->text(), QString("\u25BC In1 20,4  In2 20,4  Out 20,4 V"));
    // The marks have rooms of their own: no value of a line shown lies behind them
    // (currents up to 4,5 A under the mark above, voltages down to 23 V over the mark below).
    plot->replot();
    QCOMPARE_GT(currents->coordToPixel(4.5), above->bottomRight->pixelPosition().y());
    QCOMPARE_LT(voltages->coordToPixel(23.0), below->topLeft->pixelPosition().y());
    // The button takes them into view.
    control<QPushButton>(&window, "grenzwerte_zeigen")->click();
    QCOMPARE_GT(currents->range().upper, 8.0);
    QCOMPARE_LT(voltages->range().lower, 20.4);
    QVERIFY(!above->visible());
    QVERIFY(!below->visible());
    // A double click leaves them out again.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    plot->replot();
    const QPointF at = pixel_at(plot, minute.axis[10]);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, plot->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(plot, &twice);
    QVERIFY(!control<QPushButton>(&window, "grenzwerte_zeigen")->isChecked());
    QCOMPARE_LT(currents->range().upper, 8.0);
}

// A day at five frames a second: older than the hour at full rate, the
// one-frame dips every ten minutes still reach down in the 24-hour view.
void HistoryPlotTest::day_view_keeps_a_one_frame_dip() {
    TVerlauf window;
    feed_an_hour(window, std::chrono::system_clock::now(), std::chrono::hours(24));
    window.show();
    control<QComboBox>(&window, "zeitraum")->setCurrentIndex(4);
    QCOMPARE(control<QComboBox>(&window, "zeitraum")->currentText(), QString("24 h"));
    QCPGraph* u1 = graph_named(control<QCustomPlot>(&window, "diagramm"), "In1 U");
    QCOMPARE(u1->keyAxis()->range().size(), 24.0 * 3600);
    const double full_rate_from = window.history().points().front().axis;
    int dips = 0;
    for (auto it = u1->data()->constBegin(); it != u1->data()->constEnd(); ++it) {
        if (it->key < full_rate_from && it->value < 20) ++dips;
    }
    // Six an hour over the 22 hours and more before the full rate.
    QVERIFY2(dips >= 6 * 22, qPrintable(QString::number(dips)));
    // Bounded: buckets and the hour at full rate, not a day of points.
    QVERIFY2(u1->data()->size() < 3 * static_cast<int>(history_point_capacity),
             qPrintable(QString::number(u1->data()->size())));
}

// Shown while the points leave the full rate, the lines take their buckets
// in as they complete: the same lines as drawn afresh from the history.
void HistoryPlotTest::lines_shown_live_fold_into_buckets_as_a_rebuild_does() {
    TVerlauf window;
    window.show();
    feed_an_hour(window, std::chrono::system_clock::now(), std::chrono::hours(2));
    QVERIFY(!window.history().buckets().empty());
    const double buckets_end = window.history().buckets().back().axis +
                               std::chrono::duration<double>(history_bucket_width).count();
    const auto older = [&](QCPGraph* graph) {
        QList<QPair<double, double>> kept;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd() && it->key < buckets_end; ++it) {
            kept << qMakePair(it->key, it->value);
        }
        return kept;
    };
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    const QStringList lines = {"In1 U", "Out I", "In1 Umin", "Out Imax"};
    QList<QList<QPair<double, double>>> live;
    for (const QString& name : lines) live << older(graph_named(plot, name));
    QVERIFY(live[0].size() > 500);  // an hour of buckets
    control<QPushButton>(&window, "pause")->click();
    control<QPushButton>(&window, "pause")->click();  // resumed: drawn afresh
    for (int k = 0; k < lines.size(); ++k) {
        const QList<QPair<double, double>> rebuilt = older(graph_named(plot, lines[k]));
        QCOMPARE(rebuilt.size(), live[k].size());
        for (int n = 0; n < rebuilt.size(); ++n) {
            QCOMPARE(rebuilt[n].first, live[k][n].first);
            QVERIFY((std::isnan(rebuilt[n].second) && std::isnan(live[k][n].second)) || rebuilt[n].second == live[k][n].second);
        }
    }
}

// Drawn afresh, the lines hold the points that have left the full rate
// while their bucket is still filling: no stretch of up to ten seconds
// without a line where the full rate begins.
void HistoryPlotTest::lines_drawn_afresh_hold_the_bucket_still_filling() {
    TVerlauf window;
    const auto end = std::chrono::system_clock::now();
    feed_an_hour(window, end, std::chrono::hours(2));
    // More frames until a second and more of points has left the full rate into the filling bucket.
    const HistoryPoint last = window.history().points().back();
    Moment at{last.time, std::chrono::steady_clock::now()};
    const auto filled = [&] {
        const std::optional<HistoryBucket>& filling = window.history().filling();
        return filling && window.history().points().front().axis - filling->axis > 1;
    };
    for (int n = 0; n < 60 && !filled(); ++n) {
        at.wall += std::chrono::milliseconds(200);
        at.steady += std::chrono::milliseconds(200);
        window.frame_taken(last.values, at);
    }
    QVERIFY(filled());
    const HistoryBucket filling = *window.history().filling();
    const double full_rate_from = window.history().points().front().axis;
    window.show();  // drawn afresh from the history
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    const auto between = [&](const char* name) {
        QList<double> values;
        const QCPGraph* graph = graph_named(plot, name);
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            if (it->key > filling.axis && it->key < full_rate_from) values << it->value;
        }
        return values;
    };
    QCOMPARE(between("In1 U"), (QList<double>{filling.lowest.measured_hundredths[0] / 100.0,
                                              filling.highest.measured_hundredths[0] / 100.0}));
    QVERIFY(!between("In1 Umin").isEmpty());
    QVERIFY(!between("Out Imax").isEmpty());
}

QTEST_MAIN(HistoryPlotTest)
#include "history_plot_test.moc"
