// Registration-mark commands for a 300 x 200 mm design, the marks taken out
// of the cut and put back, and the confirmation asked through the question
// interface (on the main thread, also when the job runs on a worker).

#include "driver_test_support.h"

#include "model/list.h"
#include "model/path.h"

#include <wx/thread.h>

#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace trv::test {
namespace {

// Draws a closed outline: the fifth point returns to the first. calculateRange comes last because
// forEachPath hands out getRange(), which has to cover all the points by then.
cPath rectangle(double x0, double y0, double x1, double y1)
{
    cPath p;
    p.moveTo(x0, y0);
    p.lineTo(x1, y0);
    p.lineTo(x1, y1);
    p.lineTo(x0, y1);
    p.lineTo(x0, y0);
    p.calculateRange();
    return p;
}

// Plays the document for the driver: it supplies the paths and the image size, and records what
// the mark senders ask of it so that the tests can check it afterwards.
class DesignOwner : public TestOwner {
public:
    tvList<cPath> paths;
    std::list<cPath> regmarks;
    // Keeps each setFitArea call in order, so comparing it with a one-element vector checks the
    // value and the number of calls together.
    std::vector<bool> fitArea;
    // Counts only the calls made with withTiles set; a call without it leaves the count alone.
    int rangeUpdates = 0;

    bool hasDesign() const override { return true; }
    tvRange getImageRange() const override { return tvRange(tvPoint(0, 0), tvPoint(300, 200)); }
    // Visits the stored paths themselves, not copies, so a status bit set by the callback can be
    // seen in paths and regmarks. The registration marks come last, and only on request.
    void forEachPath(bool withRegmarks,
                     const std::function<void(cPath&, const tvRange&)>& visit) override
    {
        for (cPath& p : paths)
            visit(p, p.getRange());
        if (withRegmarks)
            for (cPath& p : regmarks)
                visit(p, p.getRange());
    }
    void setFitArea(bool on) override { fitArea.push_back(on); }
    void updateImageRange(bool withTiles) override { rangeUpdates += withTiles ? 1 : 0; }
};

class DriverMarks : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        design.root = dir();
        design.question = &question;
        // The order of these three matters: the tests pop the front path or walk the list by
        // position.
        design.paths.push_back(rectangle(0, 0, 5, 4));        // lower-left mark, in the bottom strip
        design.paths.push_back(rectangle(50, 50, 60, 60));    // design, well inside
        design.paths.push_back(rectangle(100, 199.8, 110, 200)); // top strip
        design.regmarks.push_back(rectangle(295, 195, 300, 200));
    }

    // Runs the senders in the cut routine's order.
    std::unique_ptr<cDriver> sendAll(const Keys& config, const std::string& model)
    {
        // Without a model the definition lists no plotter, and only a config key can select a
        // make.
        const std::string models = model.empty() ? std::string() : plotterXml(model);
        addDefinition("m.xml", definitionXml("Marks", config, basicCommands(), models));
        auto d = std::make_unique<cDriver>(&design);
        d->loadDriver("Marks", model);
        d->getCom()->setDeviceType(Com::deviceFile);
        d->getCom()->setPlotFilePath(wxString(path("out.plt").string()));
        d->open();
        d->sendSagaRegmarks();
        d->sendTenethRegmarks();
        d->sendHelitinRegmarks();
        d->sendKaxingRegmarks();
        d->sendLiyuRegmarks();
        d->sendHaiwojiaRegmarks();
        d->sendKingRabbitRegmarks();
        return d;
    }

    bool notCut(const cPath& p) const { return (p.getStatus() & 0x40) != 0; }

    // As a fixture member it outlives the driver a test holds in a local variable, so the paths
    // still exist when the driver's destructor resets their bits.
    DesignOwner design;
};

struct MarkCase {
    const char* brand;
    Keys config;
    const char* model;
    const char* command;
    bool confirms;
    int fitArea; // -1: untouched, else the value set
};

// Lets GoogleTest name the brand when a case fails instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const MarkCase& c)
{
    return os << c.brand;
}

// Sizes are in device units, 40 per mm: 300 x 200 mm gives 12000,8000. The MK commands start 20
// units in and take 20 off both ends, so 12000 - 40 = 11960 and 8000 - 40 = 7960. Teneth's 200 is
// the 5 mm width of the lower-left mark; its 4 mm height would give 160.
const MarkCase kMarks[] = {
    {"Saga", {{"SagaContourcut", "1"}}, "", "MK20,20,11960,7960;", false, -1},
    {"Teneth", {}, "Teneth TX-1", "TB26,200,12000,8000;", false, 0},
    {"Helitin", {}, "Helitin H720", "MK20,20,11960,7960;", false, -1},
    {"Kaxing", {}, "Kaxing KX-630", "TB2512000,8000;", true, 1},
    {"Liyu", {}, "Liyu SC631", "TB25,12000,8000;", false, 1},
    {"Haiwojia", {{"HaiwojiaContourcut", "1"}}, "", "TB25,12000,8000;CT1;", true, 0},
    // Model names match ignoring case.
    {"KingRabbit", {}, "kingrabbit hw630", "TB25;12000,8000;CT1;", false, 1},
};

class DriverMarkCommand : public DriverMarks, public ::testing::WithParamInterface<MarkCase> {};

// Comparing the whole output also proves that the other six senders wrote nothing. The scripted
// question says yes unless told otherwise, so the brands that confirm end without an error here.
TEST_P(DriverMarkCommand, SendsItsCommandOnly)
{
    const MarkCase& c = GetParam();
    auto d = sendAll(c.config, c.model);
    d->close();
    EXPECT_EQ(output(), c.command);
    EXPECT_TRUE(d->isRegmarksSent());
    EXPECT_FALSE(d->isError());
    EXPECT_EQ(question.asked.size(), c.confirms ? 1u : 0u);
    if (c.fitArea < 0) {
        EXPECT_TRUE(design.fitArea.empty());
    } else {
        EXPECT_EQ(design.fitArea, std::vector<bool>{c.fitArea == 1});
        EXPECT_EQ(design.rangeUpdates, 1);
    }
}

// The brand becomes part of the test name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Brands, DriverMarkCommand, ::testing::ValuesIn(kMarks),
                         [](const ::testing::TestParamInfo<MarkCase>& info) { return info.param.brand; });

TEST_F(DriverMarks, OtherMakesSendNothing)
{
    auto d = sendAll({}, "Plain 60");
    d->close();
    EXPECT_EQ(output(), "");
    EXPECT_FALSE(d->isRegmarksSent());
    EXPECT_FALSE(notCut(design.paths.front()));
}

// A config key selects one make and the model name the other, independently, so a single job can
// match two senders.
TEST_F(DriverMarks, TwoMakesSendBothSagaFirst)
{
    auto d = sendAll({{"SagaContourcut", "1"}}, "Helitin H720");
    d->close();
    EXPECT_EQ(output(), "MK20,20,11960,7960;MK20,20,11960,7960;");
}

TEST_F(DriverMarks, TenethWithoutMarkAtTheCornerSendsSizeZero)
{
    // Removes the 5 x 4 mm mark at the origin. No remaining path touches that corner, so the size
    // falls from 200 to 0 while the rest of the command stays the same.
    design.paths.pop_front();
    auto d = sendAll({}, "Teneth TX-1");
    d->close();
    EXPECT_EQ(output(), "TB26,0,12000,8000;");
}

// The marks used to keep bit 0x40 for good, so every later cut of the same
// document silently left those paths out.
TEST_F(DriverMarks, MarksAreTakenOutOfTheCutUntilTheJobEnds)
{
    // Appended as the fourth path, along the bottom edge, with its bit already set. The driver
    // must therefore remember which bits it set itself, not clear them all at the end.
    cPath& alreadyOut = design.paths.emplace_back(rectangle(200, 0, 210, 0.2));
    alreadyOut.getStatus() |= 0x40;
    auto d = sendAll({}, "Liyu SC631");
    auto it = design.paths.begin();
    EXPECT_TRUE(notCut(*it++));  // bottom strip
    EXPECT_FALSE(notCut(*it++)); // inside
    EXPECT_TRUE(notCut(*it++));  // top strip
    EXPECT_TRUE(notCut(design.regmarks.front()));
    d->close();
    it = design.paths.begin();
    EXPECT_FALSE(notCut(*it++));
    EXPECT_FALSE(notCut(*it++));
    EXPECT_FALSE(notCut(*it++));
    EXPECT_TRUE(notCut(*it)); // set before the job: stays
    EXPECT_FALSE(notCut(design.regmarks.front()));
}

TEST_F(DriverMarks, DestroyingTheDriverAlsoPutsTheMarksBack)
{
    {
        // No close here: leaving the scope destroys the driver, and that alone must restore the
        // paths.
        auto d = sendAll({}, "Liyu SC631");
        EXPECT_TRUE(notCut(design.paths.front()));
    }
    EXPECT_FALSE(notCut(design.paths.front()));
}

struct RefusalCase {
    const char* brand;
    Keys config;
    const char* model;
    const char* stream;
    size_t hints;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c)
{
    return os << c.brand;
}

// The mark command is already out when the question is asked, so a refusal cannot recall it; TB24
// follows it instead.
const RefusalCase kRefusals[] = {
    {"Kaxing", {}, "Kaxing KX-630", "TB2512000,8000;TB24;", 0},
    {"Haiwojia", {{"HaiwojiaContourcut", "1"}}, "", "TB25,12000,8000;CT1;TB24;", 1},
};

class DriverMarkRefusal : public DriverMarks, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DriverMarkRefusal, NoEndsTheJobWithTheError)
{
    // Set before sendAll, because the question is asked while the senders run.
    question.answer = false;
    auto d = sendAll(GetParam().config, GetParam().model);
    EXPECT_TRUE(d->isError());
    EXPECT_TRUE(d->isAborted());
    // Stops the test here if nothing was asked, since the next line reads the first entry.
    ASSERT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(question.asked[0], "Confirm|Is the marks detected properly?");
    EXPECT_EQ(question.told.size(), GetParam().hints);
    if (GetParam().hints) {
        EXPECT_EQ(question.told[0], "Click the reset-button on the cutter.");
    }
    d->close();
    EXPECT_EQ(output(), GetParam().stream);
}

INSTANTIATE_TEST_SUITE_P(Brands, DriverMarkRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.brand; });

// With a null question the driver must neither crash nor assume yes; the stream is the same as
// after a refusal.
TEST_F(DriverMarks, NobodyToAskCountsAsNo)
{
    design.question = nullptr;
    auto d = sendAll({}, "Kaxing KX-630");
    EXPECT_TRUE(d->isError());
    d->close();
    EXPECT_EQ(output(), "TB2512000,8000;TB24;");
}

// --- the question relay --------------------------------------------------------

// Records on which thread it was asked.
class ThreadRecordingQuestion : public ScriptedQuestion {
public:
    bool askedOnMain = false;
    bool askYesNo(const wxString& message, const wxString& caption) override
    {
        // Notes the thread first, then leaves the logging and the answer to the scripted base.
        askedOnMain = wxThread::IsMain();
        return ScriptedQuestion::askYesNo(message, caption);
    }
};

TEST_F(DriverMarks, WorkerAsksOnTheMainThreadAndWaits)
{
    ThreadRecordingQuestion onMain;
    onMain.answer = false;
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    // The relay calls this on the worker while the main thread empties the queue, hence the mutex.
    cUserQuestionRelay relay(onMain, [&](std::function<void()> task) {
        std::lock_guard<std::mutex> lock(mutex);
        tasks.push_back(std::move(task));
    });
    design.question = &relay;

    // Repeats the setup of sendAll, which would run the senders on the main thread.
    addDefinition("m.xml", definitionXml("Marks", {}, basicCommands(), plotterXml("Kaxing KX-630")));
    auto d = std::make_unique<cDriver>(&design);
    d->loadDriver("Marks", "Kaxing KX-630");
    d->getCom()->setDeviceType(Com::deviceFile);
    d->getCom()->setPlotFilePath(wxString(path("out.plt").string()));
    d->open();

    std::atomic<bool> done{false};
    std::thread worker([&] {
        d->sendKaxingRegmarks();
        done = true;
    });
    // The main thread's event loop, reduced to the relay's queue.
    while (!done) {
        std::function<void()> task;
        {
            // The lock covers only the removal. The task runs after it is released, so the worker
            // can post without waiting for an answer to finish.
            std::lock_guard<std::mutex> lock(mutex);
            if (!tasks.empty()) {
                task = std::move(tasks.front());
                tasks.pop_front();
            }
        }
        if (task)
            task();
        else
            std::this_thread::yield();
    }
    // Joined before the checks, so the worker no longer touches the driver; destroying a joinable
    // std::thread would end the program.
    worker.join();
    EXPECT_TRUE(onMain.askedOnMain);
    EXPECT_TRUE(d->isError());
    d->close();
    EXPECT_EQ(output(), "TB2512000,8000;TB24;");
}

// Posting from the main thread and then waiting would block the very thread that has to run the
// task, so the relay must call the question directly. The post function here drops its task and
// only records that it was called.
TEST_F(DriverMarks, MainThreadAsksDirectly)
{
    ThreadRecordingQuestion onMain;
    bool posted = false;
    cUserQuestionRelay relay(onMain, [&](std::function<void()>) { posted = true; });
    EXPECT_TRUE(relay.askYesNo("q", "c"));
    EXPECT_TRUE(onMain.askedOnMain);
    EXPECT_FALSE(posted);
}

} // namespace
} // namespace trv::test
