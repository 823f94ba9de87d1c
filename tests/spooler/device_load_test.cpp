// Three devices with many queued jobs each, at once: every job reaches its
// cutter once, whole and in the order of its sending time; a cutter that
// closes in the middle of one job fails that job only.
//
// ./test.sh runs a size that takes seconds; TRV_SPOOLER_LOAD=full runs 100
// jobs of 1 KB to 5 MB per device.
#include "tests/spooler/spooler_fixture.h"

#include "tests/support/fake_cutter.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

using spooler::device;
using spooler::job;
using trv::test::FakeTcpCutter;

class DeviceLoadTest : public trv::test::SpoolerTest {};

TEST_F(DeviceLoadTest, EveryJobArrivesOnceWholeAndInOrder)
{
    const bool full = std::getenv("TRV_SPOOLER_LOAD") && std::string(std::getenv("TRV_SPOOLER_LOAD")) == "full";
    const int jobsPerDevice = full ? 100 : 20;
    const size_t largest = full ? (5u << 20) : (256u << 10);
    const int failing = jobsPerDevice / 2; // in sending order, on the last cutter
    const size_t failingSize = 8u << 20;   // more than the socket buffers hold

    std::vector<std::unique_ptr<FakeTcpCutter>> cutters;
    std::string devices;
    const char* names[] = {"A", "B", "C"};
    for (const char* name : names) {
        cutters.push_back(std::make_unique<FakeTcpCutter>());
        devices += tcpDevice(name, cutters.back()->port());
    }
    writeConfig("<buffersize>65536</buffersize>\n", devices);

    std::mt19937 random(45);
    struct Sent {
        wxString file;
        std::string data;
        int64_t created;
    };
    std::vector<std::vector<Sent>> perDevice(3);
    std::vector<device*> devs;
    for (int d = 0; d < 3; ++d) {
        devs.push_back(startDevice(names[d]));
        devs.back()->setPaused(true);
    }
    for (int d = 0; d < 3; ++d) {
        // Sending times in an order other than the queue's.
        std::vector<int64_t> created(jobsPerDevice);
        for (int i = 0; i < jobsPerDevice; ++i)
            created[i] = 1000 + i;
        std::shuffle(created.begin(), created.end(), random);
        for (int i = 0; i < jobsPerDevice; ++i) {
            ArchiveSpec spec;
            spec.destination = names[d];
            spec.created = static_cast<uint64_t>(created[i]);
            size_t size = 1024 + random() % (largest - 1024);
            if (d == 2 && created[i] == 1000 + failing)
                size = failingSize;
            spec.data = "JOB " + std::to_string(created[i]) + ";";
            while (spec.data.size() < size)
                spec.data += static_cast<char>(random());
            const wxString file = makeArchive(std::string(names[d]) + std::to_string(i) + ".job", spec);
            ASSERT_EQ(devs[d]->loadJobArchive(file), device::offer::queued);
            perDevice[d].push_back({file, spec.data, created[i]});
        }
        std::sort(perDevice[d].begin(), perDevice[d].end(),
                  [](const Sent& a, const Sent& b) { return a.created < b.created; });
    }
    // The last cutter closes half-way through its failing job.
    size_t before = 0;
    for (int i = 0; i < failing; ++i)
        before += perDevice[2][i].data.size();
    cutters[2]->closeAfter(before + failingSize / 4);

    for (device* dev : devs)
        dev->setPaused(false);
    ASSERT_TRUE(m_recorder.waitForFinished(3 * jobsPerDevice, std::chrono::seconds(full ? 600 : 120)));

    for (int d = 0; d < 3; ++d) {
        std::string expected;
        for (int i = 0; i < jobsPerDevice; ++i) {
            job j;
            ASSERT_TRUE(devs[d]->findJob(perDevice[d][i].file, j));
            const bool fails = d == 2 && i == failing;
            EXPECT_EQ(j.status, fails ? "Error: Can't write to port" : "Done") << names[d] << " job " << i;
            if (!fails)
                expected += perDevice[d][i].data;
        }
        if (d < 2) {
            ASSERT_TRUE(cutters[d]->waitForBytes(expected.size()));
            EXPECT_TRUE(cutters[d]->received() == expected) << names[d];
            continue;
        }
        // The failed job's part lies between the jobs before and after it.
        const std::string got = cutters[2]->received();
        std::string after;
        for (int i = failing + 1; i < jobsPerDevice; ++i)
            after += perDevice[2][i].data;
        ASSERT_TRUE(cutters[2]->waitForBytes(before + after.size()));
        const std::string all = cutters[2]->received();
        ASSERT_GE(all.size(), before + after.size());
        EXPECT_TRUE(all.compare(0, before, expected, 0, before) == 0);
        EXPECT_TRUE(all.compare(all.size() - after.size(), after.size(), after) == 0);
        const std::string middle = all.substr(before, all.size() - before - after.size());
        EXPECT_LT(middle.size(), failingSize);
        EXPECT_TRUE(perDevice[2][failing].data.compare(0, middle.size(), middle) == 0);
    }
}

} // namespace
