// A keystroke in the window, from the key event to the repainted canvas, on Qt's offscreen
// platform: QLineEdit's own work, the change handler's redraw and the canvas widget's paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <limits>

#include "symbology/code39.h"
#include "ui/frm_bar_maker.h"
#include "ui/picture_box.h"

namespace tarvelon {
namespace {

// The lengths of data the benchmarks type into: a label, a long label that grows the canvas,
// long data (from 1,557 characters too long for any canvas), the old 16-bit limit and a large
// paste.
void DataLengths(benchmark::internal::Benchmark* benchmark) {
    for (int length : {40, 80, 1000, 10000, 32767, 100000}) benchmark->Arg(length);
}

QString SampleData(int length) {
    QString data;
    data.reserve(length);
    for (int i = 0; i < length; ++i) data += QChar(Code39Chars[(i * 7) % 43]);
    return data;
}

// One iteration types a character at the end of data of the given length, or deletes it
// again, so that the length stays put; either way the canvas is redrawn and repainted.
void KeystrokeIntoLongData(benchmark::State& state, bool validData) {
    const int length = int(state.range(0));
    FrmBarMaker window;
    window.show();
    QString data = SampleData(length);
    if (!validData) data[length - 1] = QChar('#');
    window.Text1->setText(data);
    window.Text1->setFocus();
    window.Text1->end(false);
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(window.Text1, typed ? Qt::Key_Backspace : Qt::Key_A);
        typed = !typed;
        window.Picture1->repaint();
    }
    state.SetLabel(validData ? "valid" : "invalid last character");
}

void ValidData(benchmark::State& state) { KeystrokeIntoLongData(state, true); }
void InvalidLastCharacter(benchmark::State& state) { KeystrokeIntoLongData(state, false); }
BENCHMARK(ValidData)->Apply(DataLengths)->Unit(benchmark::kMillisecond);
BENCHMARK(InvalidLastCharacter)->Arg(40)->Arg(100000)->Unit(benchmark::kMillisecond);

// The redraw alone, as a click on a check box starts it: DrawBarcode and the repaint.
void RedrawOnCheckClick(benchmark::State& state) {
    FrmBarMaker window;
    window.show();
    window.Text1->setText(SampleData(int(state.range(0))));
    QApplication::processEvents();
    for (auto _ : state) {
        QTest::mouseClick(window.Check1[2], Qt::LeftButton);
        window.Picture1->repaint();
    }
}
BENCHMARK(RedrawOnCheckClick)
    ->Apply(DataLengths)
    ->Unit(benchmark::kMillisecond);

// The change handler's share of a keystroke: the text set, the canvas laid out, drawn and
// (for data that grows it) resized with the window around it; no paint. 16 characters fit
// the design canvas, 17 and more grow it.
void RedrawOnTextChange(benchmark::State& state) {
    const int length = int(state.range(0));
    FrmBarMaker window;
    window.show();
    const QString data = SampleData(length);
    const QString shorter = data.left(length - 1);
    window.Text1->setText(data);
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        window.Text1->setText(typed ? data : shorter);
        typed = !typed;
    }
}
BENCHMARK(RedrawOnTextChange)->Arg(16)->Arg(17)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);

// QLineEdit's own share of a keystroke: a bare text box with no handler behind it.
void BareLineEditKeystroke(benchmark::State& state) {
    QLineEdit edit;
    edit.setMaxLength(std::numeric_limits<int>::max());
    edit.show();
    edit.setText(SampleData(int(state.range(0))));
    edit.end(false);
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(&edit, typed ? Qt::Key_Backspace : Qt::Key_A);
        typed = !typed;
    }
}
BENCHMARK(BareLineEditKeystroke)
    ->Apply(DataLengths)
    ->Unit(benchmark::kMillisecond);

// A paste of 100,000 characters into the empty text box, with its redraw and repaint.
void Paste100000(benchmark::State& state) {
    FrmBarMaker window;
    window.show();
    QGuiApplication::clipboard()->setText(SampleData(100000));
    window.Text1->setFocus();
    for (auto _ : state) {
        window.Text1->clear();
        QTest::keyClick(window.Text1, Qt::Key_V, Qt::ControlModifier);
        window.Picture1->repaint();
    }
}
BENCHMARK(Paste100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvelon
