#include "../ThreadClock.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

namespace {

constexpr int typed = 5000;

using qh::bench::threadSeconds;

void click(QWidget& editor, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&editor, &release);
}

// Types 5,000 characters of prose into an editor 400 wide, one key press and release
// each: words of two to nine letters between spaces, in paragraphs of about 300
// characters ended with `breakModifiers` + Return. Asks `perKey` after each key.
template<class PerKey>
double typeInto(QPlainTextEdit& editor, Qt::KeyboardModifiers breakModifiers, PerKey perKey)
{
    editor.clear();
    const double start = threadSeconds();
    int word = 0;
    for (int i = 0; i < typed; ++i) {
        if (i % 300 == 299) {
            click(editor, Qt::Key_Return, breakModifiers, QStringLiteral("\r"));
        } else if (word >= 2 + (i * 7 % 8)) {
            click(editor, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            word = 0;
        } else {
            click(editor, Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar(u'a' + i % 26)));
            ++word;
        }
        perKey();
    }
    return threadSeconds() - start;
}

// Floor: the same typing into a bare QPlainTextEdit of the same font and width, where
// Return ends a paragraph (the field submits on Return and breaks lines with Alt+Return).
// Target: a ThoughtField that recomputes its height after every key (as a layout asks
// it), reports each edit and keeps its own caret costs at most twice that (ratio <= 2).
void BM_ThoughtFieldTyping5000(benchmark::State& state)
{
    const QFont font = qh::Brand::text(15, qh::FontWeight::Medium, false);
    QPlainTextEdit bare;
    bare.setFont(font);
    bare.resize(400, 300);
    bare.show();
    qh::ThoughtField field;
    field.setFont(font);
    field.setMaxLines(14);
    field.resize(400, 300);
    field.show();
    QString reported;
    QObject::connect(&field, &qh::ThoughtField::textEdited, [&](const QString& text) { reported = text; });
    QApplication::processEvents();

    double floor = 0;
    double measured = 0;
    int height = 0;
    for (auto _ : state) {
        floor += typeInto(bare, Qt::NoModifier, [] {});
        const double seconds
            = typeInto(field, Qt::AltModifier, [&] { height = field.heightForWidth(field.width()); });
        benchmark::DoNotOptimize(height);
        if (field.toPlainText() != bare.toPlainText() || reported.size() != typed) {
            state.SkipWithError("the two editors did not take the same 5,000 characters");
            return;
        }
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = measured / floor;
    state.counters["floorMs"] = floor / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_ThoughtFieldTyping5000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
