// The figures file module on its own, over streams in memory and on disk:
// the chain walk, the searches, and the writes the save order rests on.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "change.h"
#include "editor_support.h"
#include "figfile.h"
#include "figure_bytes.h"

namespace {

using figfile::Chain;
using figfile::Outcome;
using test_support::Bytes;

// A stream over a copy of bytes, for reading.
class MemoryFile {
public:
    explicit MemoryFile(const Bytes& bytes) : data_(bytes.data) {
        file_ = fmemopen(data_.data(), data_.size(), "rb");
    }
    ~MemoryFile() { std::fclose(file_); }
    FILE* get() const { return file_; }

private:
    std::vector<uint8_t> data_;
    FILE* file_;
};

std::vector<int16_t> draws(int n) { return std::vector<int16_t>(n, DETAIL_DRAW); }

TEST(Figfile, ChainWalksEveryRecordAndStopsAtABadCount) {
    // Records of 2, 0 and 150 slots (more than a figure holds: skipped by a
    // seek), then one whose count would walk backwards.
    const MemoryFile file(Bytes()
                              .figure("A", draws(2))
                              .figure("B", {}, 1)
                              .figure("C", draws(150))
                              .header("D", -3)
                              .figure("E", draws(1)));
    Chain chain(file.get());
    ASSERT_TRUE(chain.start());
    std::vector<int64_t> offsets;
    std::vector<std::string> names;
    Chain::Step step;
    while ((step = chain.next()) == Chain::Step::Record) {
        offsets.push_back(chain.offset());
        names.push_back(chain.header().name);
    }
    EXPECT_EQ(step, Chain::Step::BadCount);
    EXPECT_EQ(offsets, (std::vector<int64_t>{0, 56, 92, 1628}));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(chain.offset(), 1628) << "the record whose count stops the walk";
}

TEST(Figfile, DetailsReadInTheWalkDoNotLoseItsPlace) {
    const MemoryFile file(
        Bytes().figure("A", {DETAIL_MOVE, DETAIL_DRAW, -1}).figure("B", draws(1)));
    Chain chain(file.get());
    ASSERT_TRUE(chain.start());
    ASSERT_EQ(chain.next(), Chain::Step::Record);
    std::array<FIG_DETAIL, MAX_DETAILS> slots{};
    EXPECT_EQ(chain.read_details(slots), 3);
    EXPECT_EQ(figfile::elements_in_use(std::span<const FIG_DETAIL>(slots.data(), 3)), 2);
    ASSERT_EQ(chain.next(), Chain::Step::Record);
    EXPECT_STREQ(chain.header().name, "B");
    EXPECT_EQ(chain.next(), Chain::Step::End);
    EXPECT_EQ(chain.offset(), 66 + 46) << "where the next record would start";
}

// Records of many sizes past several blocks of the walk's reading: headers
// and slots across block edges, and one record larger than a block. Each
// record's slots hold its index, so a slot read from the wrong place shows.
struct BlockFile {
    Bytes bytes;
    std::vector<int64_t> offsets;
};

BlockFile records_past_blocks() {
    BlockFile file;
    const int counts[] = {0, 1, 3, 7, 13, 29, 100};
    for (int i = 0; file.bytes.data.size() < 3 * Chain::BLOCK_SIZE; ++i) {
        const int16_t count = i == 40 ? 7000 : static_cast<int16_t>(counts[i % 7]);
        file.offsets.push_back(static_cast<int64_t>(file.bytes.data.size()));
        file.bytes.header(("R" + std::to_string(i)).c_str(), count);
        for (int16_t k = 0; k < count; ++k)
            file.bytes.detail(DETAIL_DRAW, static_cast<float>(i), static_cast<float>(k));
    }
    return file;
}

// The offsets of a walk, each record's slots checked against its index.
std::vector<int64_t> walked_offsets(FILE* file) {
    Chain chain(file);
    EXPECT_TRUE(chain.start());
    std::vector<int64_t> offsets;
    std::vector<FIG_DETAIL> slots;
    while (chain.next() == Chain::Step::Record) {
        const auto index = static_cast<float>(offsets.size());
        EXPECT_EQ(chain.header().name, "R" + std::to_string(offsets.size()));
        slots.assign(static_cast<size_t>(chain.header().count), FIG_DETAIL{});
        EXPECT_EQ(chain.read_details(slots), chain.header().count);
        for (size_t k = 0; k < slots.size(); ++k) {
            const FIG_DETAIL slot = slots[k];
            if (slot.x != index || slot.y != static_cast<float>(k)) {
                ADD_FAILURE() << "record " << index << " slot " << k;
                break;
            }
        }
        offsets.push_back(chain.offset());
    }
    return offsets;
}

TEST(Figfile, ChainWalksAcrossBlockEdgesAndSeesTheFileAsItIsNow) {
    const BlockFile made = records_past_blocks();
    const auto block = static_cast<int64_t>(Chain::BLOCK_SIZE);
    bool straddles = false;  // a header across a block edge: what the walk must join
    for (const int64_t offset : made.offsets) straddles |= offset / block != (offset + 35) / block;
    ASSERT_TRUE(straddles);

    // A stream in memory is read through the stream, a file on disk from its
    // descriptor: both walk alike.
    const MemoryFile memory(made.bytes);
    EXPECT_EQ(walked_offsets(memory.get()), made.offsets);

    const test_support::TempDir dir("figfile");
    std::ofstream("f.fig", std::ios::binary)
        .write(reinterpret_cast<const char*>(made.bytes.data.data()),
               static_cast<std::streamsize>(made.bytes.data.size()));
    figfile::File file(std::fopen("f.fig", "r+b"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(walked_offsets(file.get()), made.offsets);

    // Another program cuts the file past the first block, leaving a torn
    // header: the next walk ends there.
    size_t kept = 0;
    while (made.offsets[kept] < block) ++kept;
    const int64_t cut = made.offsets[kept + 1];
    std::filesystem::resize_file("f.fig", static_cast<uintmax_t>(cut + 20));
    std::vector<int64_t> now(made.offsets.begin(), made.offsets.begin() + kept + 1);
    EXPECT_EQ(walked_offsets(file.get()), now);

    // A record written there through the stream itself, not yet flushed, is
    // what the next walk finds.
    FIG_HEADER header{FIG_VERSION, 0, 0, "", 0.1f, 0.0f, 0.0f};
    const std::string name = "R" + std::to_string(kept + 1);
    std::memcpy(header.name, name.c_str(), name.size() + 1);
    const std::array<FIG_DETAIL, 2> slots{{{DETAIL_DRAW, static_cast<float>(kept + 1), 0.0f},
                                           {DETAIL_DRAW, static_cast<float>(kept + 1), 1.0f}}};
    ASSERT_TRUE(figfile::write_record(file.get(), cut, header, slots, 2));
    now.push_back(cut);
    EXPECT_EQ(walked_offsets(file.get()), now);
}

TEST(Figfile, SearchesFindByNameAndRoomPassesOverTheFiguresOwnRecord) {
    const MemoryFile file(
        Bytes().figure("plan", draws(3)).figure("OLD", draws(8), 1).figure("PLAN", draws(2)));
    EXPECT_EQ(figfile::find_figure(file.get(), "PLAN", figfile::Case::Ignored).offset, 0);
    EXPECT_EQ(figfile::find_figure(file.get(), "PLAN", figfile::Case::Exact).offset, 182);
    EXPECT_EQ(figfile::find_figure(file.get(), "OLD", figfile::Case::Exact).outcome,
              Outcome::NotFound);

    // A live figure of the name, letters in any case, is a duplicate unless
    // it is passed over (the figure's own record and its copies).
    struct Case {
        const char* name;
        int16_t n;
        std::vector<int64_t> own;
        Outcome outcome;
        int64_t offset;
        int16_t capacity;
    };
    const Case cases[] = {
        {"NEW", 8, {}, Outcome::Found, 66, 8},           // the free record, reused whole
        {"NEW", 9, {}, Outcome::Found, 238, 10},         // none fits: the end, with an allotment
        {"PLAN", 9, {}, Outcome::Duplicate, 0, 0},       // a live plan: names match without case
        {"PLAN", 9, {182}, Outcome::Duplicate, 0, 0},    // its own record passed, not the other
        {"PLAN", 9, {0}, Outcome::Duplicate, 182, 0},    // nor the other way round
        {"PLAN", 9, {0, 182}, Outcome::Found, 238, 10},  // its own records are no duplicates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.n) + " " +
                     std::to_string(c.own.size()));
        const figfile::Search room = figfile::find_room(file.get(), c.name, c.n, c.own);
        EXPECT_EQ(room.outcome, c.outcome);
        EXPECT_EQ(room.offset, c.offset);
        if (c.outcome == Outcome::Found) {
            EXPECT_EQ(room.capacity, c.capacity);
        }
    }
}

TEST(Figfile, PlacedRecordIsLiveAndWholeWithEmptySpareSlots) {
    const test_support::TempDir dir("figfile");
    figfile::File file(std::fopen("new.fig", "w+b"));
    ASSERT_NE(file, nullptr);
    FIG_HEADER header{FIG_VERSION, 0, 0, "ROOF", 0.5f, 0.25f, -0.25f};
    const std::array<FIG_DETAIL, 2> elements{
        {{DETAIL_MOVE, 0.1f, 0.2f}, {DETAIL_DRAW, 0.3f, 0.4f}}};
    const std::array<figfile::Patch, 1> change{
        figfile::Patch{0, figfile::record_bytes(header, elements, 4)}};
    ASSERT_TRUE(figfile::write_change(file.get(), "new.fig", change));
    EXPECT_FALSE(figfile::change_pending("new.fig")) << "ended once the change is whole";

    Bytes expected = Bytes().header("ROOF", 4).detail(DETAIL_MOVE, 0.1f, 0.2f);
    expected.detail(DETAIL_DRAW, 0.3f, 0.4f).detail(DETAIL_EMPTY).detail(DETAIL_EMPTY);
    // The header's floats as given, not the helper's defaults.
    std::memcpy(expected.data.data() + 24, &header.scale, 12);
    std::ifstream in("new.fig", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, expected.data);

    // The live mark written through the stream, still in its buffer.
    ASSERT_TRUE(figfile::seek(file.get(), offsetof(FIG_HEADER, deleted)));
    ASSERT_NE(std::fputc(1, file.get()), EOF);
    FIG_HEADER back{};
    ASSERT_EQ(figfile::reread_header(file.get(), 0, back), figfile::Read::Ok);
    EXPECT_EQ(back.deleted, 1) << "what the stream held is flushed first";
}

TEST(Figfile, RereadSeesWhatAnotherProgramChanged) {
    const test_support::TempDir dir("figfile");
    const Bytes two = Bytes().figure("A", draws(2)).figure("B", draws(2));
    std::ofstream("f.fig", std::ios::binary)
        .write(reinterpret_cast<const char*>(two.data.data()),
               static_cast<std::streamsize>(two.data.size()));
    figfile::File file(std::fopen("f.fig", "r+b"));
    // A walk after another program renamed B finds the new name, not what
    // the stream's buffer kept from the walk before.
    EXPECT_EQ(figfile::find_figure(file.get(), "B", figfile::Case::Exact).offset, 56);
    std::fstream("f.fig", std::ios::binary | std::ios::in | std::ios::out).seekp(56 + 7).put('C');
    EXPECT_EQ(figfile::find_figure(file.get(), "C", figfile::Case::Exact).offset, 56);

    FIG_HEADER header{};
    ASSERT_EQ(figfile::reread_header(file.get(), 56, header), figfile::Read::Ok);
    std::filesystem::resize_file("f.fig", 60);
    EXPECT_EQ(figfile::reread_header(file.get(), 56, header), figfile::Read::End);
    // A file removed while open: the change gate finds no file of the name.
    figfile::Change gate("f.fig");
    EXPECT_EQ(gate.enter(file.get()), figfile::Entry::Open);
    gate.leave();
    std::filesystem::remove("f.fig");
    EXPECT_EQ(gate.enter(file.get()), figfile::Entry::Gone);
    EXPECT_FALSE(figfile::read_only(file.get()));
}

}  // namespace
