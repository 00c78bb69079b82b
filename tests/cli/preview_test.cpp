// `preview` and the thumbnailer through the real binaries: the PNG files they write are
// read back and their pixels compared with colours worked out by hand.
#include "cli_fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace vantrixer::testing {
namespace {

// Pixels are stored row by row from the top, three bytes each, with no padding between rows.
struct Png {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    // At width 240, pixel (10, 20) starts at byte (20 * 240 + 10) * 3 = 14430. Nothing checks the
    // range, so callers compare the size first or stay inside a known one. The channels are
    // returned as int, so a failed comparison prints numbers and not characters.
    std::array<int, 3> at(unsigned x, unsigned y) const
    {
        const std::size_t i = (std::size_t{y} * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Nothing when the file is no PNG.
std::optional<Png> readPng(const std::filesystem::path& file)
{
    png_image image;
    // libpng's simplified interface requires a cleared structure with its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return std::nullopt;
    }
    // Asks libpng to convert whatever the file holds to 8-bit RGB. It must be set before
    // PNG_IMAGE_SIZE, which works out the buffer from the format: 240 * 160 * 3 = 115200 bytes for
    // an unscaled picture.
    image.format = PNG_FORMAT_RGB;
    Png png{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    // A row stride of 0 means rows packed without gaps, which is what Png::at counts on.
    if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return png;
}

// Packs three 5-bit channels with red lowest: bgr(31, 16, 1) is 31 + 512 + 1024 = 0x061F. Each
// argument must be at most 31, or it spills into the channel above.
constexpr std::uint16_t bgr(unsigned r, unsigned g, unsigned b)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

// Stores the low byte first, as the console's memory does: 0x061F becomes 0x1F, 0x06. The position
// counts bytes, so callers double a pixel index.
void setHalf(MemoryArea& area, std::size_t at, std::uint16_t value)
{
    area.bytes()[at] = static_cast<std::uint8_t>(value);
    area.bytes()[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Mode 3, BG2 on: every pixel dark grey (3, 3, 3) but (x, y) in (31, 16, 1).
std::unique_ptr<MachineState> bitmapState(unsigned x = 10, unsigned y = 20)
{
    auto state = freshState();
    state->ioRegs[0] = 0x0403;
    // The matrix entries have eight fraction bits, so 0x100 is 1.0: one step on the screen is one
    // step in the bitmap.
    state->ioRegs[15] = 0x100;  // BG2's matrix: identity
    state->ioRegs[18] = 0x100;
    for (std::size_t pixel = 0; pixel < 240 * 160; ++pixel) {
        setHalf(state->videoRam, pixel * 2, bgr(3, 3, 3));
    }
    // Written after the fill, which would otherwise cover it. The default (10, 20) lands at byte
    // (20 * 240 + 10) * 2 = 9620.
    setHalf(state->videoRam, (y * 240 + x) * 2, bgr(31, 16, 1));
    return state;
}

// A 5-bit channel becomes 8 bits by a shift of three, so 3 turns into 24.
constexpr std::array<int, 3> grey{24, 24, 24};
// By the same shift 31, 16 and 1 give 248, 128 and 8. Three different values reveal channels that
// were swapped.
constexpr std::array<int, 3> orange{248, 128, 8};

TEST(Preview, WritesThePictureOfEitherFormatScaledOnRequest)
{
    TempDir folder;
    auto state = bitmapState();
    writeSgm(*state, folder / "game1.sgm");
    writeSv0(*state, folder / "game.sv0");

    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        unsigned scale;
    };
    // The rows share one folder and run in order. The fourth writes both pictures into
    // pictures/new, so the fifth, the same batch looked at for its other picture, needs -f.
    const Case cases[] = {
        {{"preview", "game1.sgm"}, "game1.png", 1},
        {{"preview", "game.sv0"}, "game.png", 1},
        {{"preview", "--scale", "3", "game1.sgm", "-o", "big.png"}, "big.png", 3},
        {{"preview", "--out-dir", "pictures/new", "game1.sgm", "game.sv0", "--scale=2"}, "pictures/new/game1.png", 2},
        {{"preview", "--out-dir", "pictures/new", "game1.sgm", "game.sv0", "-f", "--scale=2"}, "pictures/new/game.png", 2},
    };
    for (const Case& c : cases) {
        const auto result = runCli(c.arguments, folder.path());
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const auto png = readPng(folder / c.output);
        ASSERT_TRUE(png) << c.output;
        ASSERT_EQ(png->width, 240 * c.scale);
        ASSERT_EQ(png->height, 160 * c.scale);
        // One screen pixel becomes a block as wide as the scale. At scale 3 the orange block runs
        // from (30, 60) to (32, 62), its two corners are probed, and (33, 60) must be grey again.
        EXPECT_EQ(png->at(10 * c.scale, 20 * c.scale), orange) << c.output;
        EXPECT_EQ(png->at(11 * c.scale - 1, 21 * c.scale - 1), orange) << c.output;
        EXPECT_EQ(png->at(11 * c.scale, 20 * c.scale), grey) << c.output;
        EXPECT_EQ(png->at(0, 0), grey) << c.output;
    }
    // The first row of the table has already written game1.png, so this run needs -f.
    EXPECT_EQ(runCli({"preview", "game1.sgm", "-f"}, folder.path()).out, "game1.sgm -> game1.png (240 x 160)\n");
}

TEST(Preview, RefusesWhatWouldCostAFileAndReportsUsageMistakes)
{
    TempDir folder;
    writeSgm(*bitmapState(), folder / "game1.sgm");
    std::filesystem::create_directories(folder / "a");
    writeSgm(*bitmapState(), folder / "a" / "game1.sgm");
    writeBytes(folder / "taken.png", {'o', 'l', 'd'});
    writeBytes(folder / "notes.txt", {'n', 'o', 't', 'e'});
    // Kept to show after all the runs that the state named as its own output still has its bytes.
    const auto input = readBytes(folder / "game1.sgm");

    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string error;  // a part of what stderr says
    };
    // Status 1 means a file was refused or could not be read, 2 that the command line itself is
    // wrong. The values 0 and 17 lie just outside the permitted scales 1 to 16.
    const Case cases[] = {
        {{"preview", "game1.sgm", "-o", "taken.png"}, 1, "already exists; use --force"},
        {{"preview", "game1.sgm", "-o", "game1.sgm", "-f"}, 1, "not written: it is the save state itself"},
        {{"preview", "missing.sgm"}, 1, "missing.sgm"},
        {{"preview", "notes.txt", "-o", "notes.png"}, 1, "notes.txt"},
        {{"preview", "game1.sgm", "a/game1.sgm", "-o", "x.png"}, 2, "-o takes one state"},
        {{"preview", "game1.sgm", "-o", "x.png", "--out-dir", "d"}, 2, "not both"},
        {{"preview", "game1.sgm", "--scale", "0"}, 2, "--scale takes"},
        {{"preview", "game1.sgm", "--scale", "17"}, 2, "--scale takes"},
        {{"preview", "game1.sgm", "--scale", "two"}, 2, "--scale takes"},
        {{"preview", "game1.sgm", "-j", "0"}, 2, "-j takes"},
        {{"preview"}, 2, "no input file given"},
    };
    for (const Case& c : cases) {
        const auto result = runCli(c.arguments, folder.path());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.arguments.back() << "\n" << result.err;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    }
    // Checked once after the whole table: the existing picture and the state must be unchanged,
    // and neither the unreadable input nor the usage mistakes may have left a new file.
    EXPECT_EQ(readBytes(folder / "taken.png"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(readBytes(folder / "game1.sgm"), input);
    EXPECT_FALSE(std::filesystem::exists(folder / "notes.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "x.png"));
}

// --- batches ---

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The state whose orange pixel is at (x, 20): which state a picture was drawn from.
void expectPictureOf(const std::filesystem::path& picture, unsigned x)
{
    const auto png = readPng(picture);
    // An ASSERT leaves this helper alone, not the test that called it; it guards the pixel reads
    // below from an empty optional.
    ASSERT_TRUE(png) << picture;
    EXPECT_EQ(png->at(x, 20), orange) << picture;
    // Probes a grey pixel in the same row, column 0 or, when the orange one is there, column 1. A
    // row filled with orange would fail here.
    EXPECT_EQ(png->at(x == 0 ? 1 : 0, 20), grey) << picture;
}

TEST(PreviewBatch, ABadStateFailsAloneAndTheLastLineCountsBoth)
{
    TempDir folder;
    writeSgm(*bitmapState(1), folder / "game1.sgm");
    writeBytes(folder / "broken.sgm", {0x1f, 0x8b, 8, 0, 0, 0});
    writeSv0(*bitmapState(2), folder / "game.sv0");

    // The broken state stands between two good ones, so the picture of game.sv0 shows that the
    // batch went on after the failure.
    const auto failed = runCli({"preview", "game1.sgm", "broken.sgm", "game.sv0", "--out-dir", "out"}, folder.path());
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_TRUE(contains(failed.err, "vantrixer-cli: broken.sgm: ")) << failed.err;
    // With a failure the count goes to standard error, and standard output keeps the two result
    // lines alone. When all succeed, as in the next run, the count ends standard output.
    EXPECT_TRUE(failed.err.ends_with("2 written, 1 failed\n")) << failed.err;
    EXPECT_EQ(failed.out, "game1.sgm -> out/game1.png (240 x 160)\ngame.sv0 -> out/game.png (240 x 160)\n");
    expectPictureOf(folder / "out" / "game1.png", 1);
    expectPictureOf(folder / "out" / "game.png", 2);
    EXPECT_FALSE(std::filesystem::exists(folder / "out" / "broken.png"));

    // Both pictures are left from the run before, so -f is needed to write them again.
    const auto written = runCli({"preview", "-f", "game1.sgm", "game.sv0", "--out-dir", "out"}, folder.path());
    EXPECT_EQ(written.exitStatus, 0) << written.err;
    EXPECT_TRUE(written.out.ends_with(")\n2 written, 0 failed\n")) << written.out;
    const auto quiet = runCli({"preview", "-q", "-f", "game1.sgm", "game.sv0", "--out-dir", "out"}, folder.path());
    EXPECT_EQ(quiet.exitStatus, 0) << quiet.err;
    EXPECT_EQ(quiet.out + quiet.err, "");
}

TEST(PreviewBatch, PicturesAndLinesDoNotDependOnTheJobCount)
{
    TempDir folder;
    std::vector<std::string> arguments{"preview", "--scale", "2"};
    constexpr unsigned states = 24;
    for (unsigned i = 0; i < states; ++i) {
        const std::string name = "game" + std::to_string(i) + (i % 2 ? ".sv0" : ".sgm");
        if (i % 2) {
            // Each state has its orange pixel in its own column, from 0 to 115 in steps of 5, so
            // two pictures exchanged between threads would be noticed. Odd numbers are .sv0 files
            // and even ones .sgm, mixing both formats in one batch.
            writeSv0(*bitmapState(i * 5), folder / name);
        } else {
            writeSgm(*bitmapState(i * 5), folder / name);
        }
        arguments.push_back(name);
    }
    // Each run writes into a folder named after its job count, j1 or j8, so neither meets the
    // other's pictures and both sets stay for comparison.
    const auto run = [&](const std::string& jobs) {
        std::vector<std::string> withJobs(arguments);
        withJobs.insert(withJobs.end(), {"-j", jobs, "--out-dir", "j" + jobs});
        const auto result = runCli(withJobs, folder.path());
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return result.out;
    };
    const std::string one = run("1");
    const std::string eight = run("8");
    // The two folder names have the same length, so the printed text must have the same length
    // too.
    EXPECT_EQ(eight.size(), one.size());
    EXPECT_EQ(filesIn(folder / "j8"), filesIn(folder / "j1"));
    for (unsigned i = 0; i < states; ++i) {
        const std::string picture = "game" + std::to_string(i) + ".png";
        EXPECT_EQ(readBytes(folder / "j8" / picture), readBytes(folder / "j1" / picture)) << picture;
        // In command-line order, whichever thread finished first.
        EXPECT_TRUE(contains(one, "game" + std::to_string(i) + (i % 2 ? ".sv0" : ".sgm") + " -> j1/" + picture));
        const auto png = readPng(folder / "j8" / picture);
        ASSERT_TRUE(png) << picture;
        // At scale 2 the column i * 5 becomes i * 10 and row 20 becomes 40.
        EXPECT_EQ(png->at(i * 10, 40), orange) << picture;
    }
    std::string renamed = one;
    // The folder name is the one permitted difference in the text. After a replacement the search
    // resumes at the same place, where j8/ no longer matches, so the loop moves on and ends.
    for (auto at = renamed.find("j1/"); at != std::string::npos; at = renamed.find("j1/", at)) {
        renamed.replace(at, 3, "j8/");
    }
    // A full comparison, order included: lines printed as the threads finished would differ here
    // although the pictures are the same.
    EXPECT_EQ(eight, renamed);
}

TEST(PreviewBatch, EachPictureIsNamedAfterItsStateAndOnlyOneNameClashes)
{
    TempDir folder;
    std::filesystem::create_directories(folder / "saves");
    std::filesystem::create_directories(folder / "vantrix");
    std::filesystem::create_directories(folder / "other");
    struct Named {
        std::string state, picture;
        unsigned x;  // where its orange pixel is
    };
    // game1 and game10 share a beginning, so a name cut short would merge them. The x values must
    // agree with the bitmapState calls below.
    const Named table[] = {
        {"saves/game1.sgm", "game1.png", 1},
        {"saves/game10.sgm", "game10.png", 2},
        {"vantrix/game.sv0", "game.png", 3},
    };
    writeSgm(*bitmapState(1), folder / "saves" / "game1.sgm");
    writeSgm(*bitmapState(2), folder / "saves" / "game10.sgm");
    writeSv0(*bitmapState(3), folder / "vantrix" / "game.sv0");
    // Not part of the table: this second game1.sgm serves the clash at the end. Its column 4
    // differs from the 1 of saves/game1.sgm, so the picture shows which state it came from.
    writeSgm(*bitmapState(4), folder / "other" / "game1.sgm");

    std::vector<std::string> arguments{"preview", "--out-dir", "pictures"};
    for (const Named& n : table) {
        arguments.push_back(n.state);
    }
    const auto named = runCli(arguments, folder.path());
    EXPECT_EQ(named.exitStatus, 0) << named.err;
    EXPECT_EQ(filesIn(folder / "pictures"), (std::vector<std::string>{"game.png", "game1.png", "game10.png"}));
    for (const Named& n : table) {
        expectPictureOf(folder / "pictures" / n.picture, n.x);
    }

    // A .sgm and the .sv0 of its game side by side: game1.png and game.png, no clash.
    writeSgm(*bitmapState(5), folder / "vantrix" / "game1.sgm");
    const auto beside = runCli({"preview", "vantrix/game1.sgm", "vantrix/game.sv0", "--out-dir", "both"}, folder.path());
    EXPECT_EQ(beside.exitStatus, 0) << beside.err;
    expectPictureOf(folder / "both" / "game1.png", 5);
    expectPictureOf(folder / "both" / "game.png", 3);

    // Two game1.sgm from two folders would make one picture: the later one is refused, however
    // its folder is spelled, and the first still gets its picture.
    for (const std::string later : {"other/game1.sgm", "./other/../other/game1.sgm"}) {
        const std::filesystem::path out = folder / "clash";
        // Each spelling starts without the folder; a picture left by the first round would be
        // refused as already existing and hide the clash.
        std::filesystem::remove_all(out);
        const auto clash = runCli({"preview", "saves/game1.sgm", later, "--out-dir", "clash"}, folder.path());
        EXPECT_EQ(clash.exitStatus, 1);
        EXPECT_TRUE(contains(clash.err, "vantrixer-cli: " + later + ": no picture: its picture clash/game1.png is also "
                                        "the picture of saves/game1.sgm; preview it on its own with -o\n"))
            << clash.err;
        EXPECT_TRUE(clash.err.ends_with("1 written, 1 failed\n")) << clash.err;
        // Column 1 belongs to saves/game1.sgm: the refused state, with its pixel in column 4, must
        // not have replaced it.
        expectPictureOf(out / "game1.png", 1);
    }
}

TEST(PreviewBatch, AProgressBarShowsOnATerminalOnly)
{
    TempDir folder;
    writeSgm(*bitmapState(), folder / "game1.sgm");
    writeSv0(*bitmapState(), folder / "game.sv0");
    const auto terminal = runOnTerminal({"preview", "game1.sgm", "game.sv0", "--out-dir", "tty"}, folder.path());
    EXPECT_EQ(terminal.exitStatus, 0);
    // The bar has 20 cells, so one file of two fills 10. Each drawing starts with a carriage
    // return and so covers the one before on the same line.
    EXPECT_TRUE(contains(terminal.screen, "\r[--------------------]  0/2 files")) << terminal.screen;
    EXPECT_TRUE(contains(terminal.screen, "\r[##########----------]  1/2 files")) << terminal.screen;
    EXPECT_TRUE(contains(terminal.screen, "2 written, 0 failed"));

    const auto quiet = runOnTerminal({"preview", "-q", "game1.sgm", "game.sv0", "--out-dir", "quiet"}, folder.path());
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.screen, "");
    const auto file = runCli({"preview", "game1.sgm", "game.sv0", "--out-dir", "file"}, folder.path());
    EXPECT_EQ(file.exitStatus, 0);
    // The bar cannot be drawn without a carriage return, so its absence shows that redirected
    // output stays plain.
    EXPECT_FALSE(contains(file.err, "\r")) << file.err;
}

// The command line the desktop's thumbnail cache runs, as the .thumbnailer file says.
std::vector<std::string> thumbnailerCommand(const std::string& size, const std::string& input,
                                            const std::string& output)
{
    std::ifstream entry(VANTRIXER_THUMBNAILER_ENTRY);
    std::string line;
    std::vector<std::string> words;
    while (std::getline(entry, line)) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("Exec=", 0) == 0) {
            // Skips the five characters of Exec= and splits at white space. The paths are put in
            // after the split, so one containing a space stays a single argument.
            std::istringstream split(line.substr(5));
            for (std::string word; split >> word;) {
                // Replaces a placeholder when it is a whole word; any other word is passed on as
                // it stands.
                words.push_back(word == "%s" ? size : word == "%i" ? input : word == "%o" ? output : word);
            }
        }
    }
    return words;
}

TEST(Thumbnailer, RunsAsItsEntrySaysAndFitsThePictureIntoTheSize)
{
    TempDir folder;
    auto state = bitmapState();
    writeSgm(*state, folder / "game1.sgm");
    writeSv0(*state, folder / "game.sv0");
    writeBytes(folder / "broken.sgm", {0x1f, 0x8b, 8, 0, 0, 0});

    std::ifstream entryFile(VANTRIXER_THUMBNAILER_ENTRY);
    std::stringstream entry;
    entry << entryFile.rdbuf();
    EXPECT_NE(entry.str().find("MimeType=application/x-vba-save-state;application/x-vantrix-save-state;"),
              std::string::npos);

    struct Case {
        std::string size, input;
        unsigned width, height;
    };
    // The size is the side of a square the picture must fit. For 128 the height is 160 * 128 / 240
    // = 85.3, so 85. Enlarging goes by whole steps: 256 leaves 240 x 160, and 512 allows twice but
    // not three times. At size 1 the height is kept at 1, not rounded to 0.
    const Case cases[] = {
        {"128", "game1.sgm", 128, 85}, {"256", "game.sv0", 240, 160}, {"512", "game1.sgm", 480, 320},
        {"1", "game1.sgm", 1, 1},
    };
    for (const Case& c : cases) {
        const auto command = thumbnailerCommand(c.size, (folder / c.input).string(), (folder / "thumb.png").string());
        // The program and its four arguments. An entry that could not be opened gives no words at
        // all and stops here, before front() is used.
        ASSERT_EQ(command.size(), 5u);
        ASSERT_EQ(command.front(), "vantrixer-thumbnailer");
        // The first word is checked and then left out: the binary just built is run in its place,
        // not one of that name installed on the system.
        const auto result = runProgram(VANTRIXER_THUMBNAILER, {command.begin() + 1, command.end()}, folder.path());
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const auto png = readPng(folder / "thumb.png");
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, c.width) << c.size;
        EXPECT_EQ(png->height, c.height) << c.size;
        // The last pixel is grey even at 1 x 1, where it stands for the whole screen: one orange
        // pixel among 38400 moves the red average by 224 / 38400, less than 0.01.
        EXPECT_EQ(png->at(png->width - 1, png->height - 1), grey) << c.size;
    }
    // Shrunk to 128 x 85: pixel (5, 11) averages screen pixels 9-10 across, 20-21 down, of which
    // one is orange: (248 + 3 * 24) / 4 = 80, (128 + 72) / 4 = 50, (8 + 72) / 4 = 20.
    runProgram(VANTRIXER_THUMBNAILER, {"-s", "128", "game1.sgm", "small.png"}, folder.path());
    const auto small = readPng(folder / "small.png");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->at(5, 11), (std::array<int, 3>{80, 50, 20}));
    // The row above covers screen rows 18 and 19: 10 * 160 / 85 = 18.8 and 11 * 160 / 85 = 20.7
    // round down to 18 and 20. The orange row 20 is therefore just outside.
    EXPECT_EQ(small->at(5, 10), grey);

    const auto broken = runProgram(VANTRIXER_THUMBNAILER, {"-s", "128", "broken.sgm", "none.png"}, folder.path());
    EXPECT_EQ(broken.exitStatus, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "none.png"));
    // The size option is missing, zero, or no number. In the last case a and b do not exist, yet
    // the status is 2 and not 1: the command line is judged before any file is opened.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"game1.sgm", "x.png"}, {"-s", "0", "game1.sgm", "x.png"}, {"-s", "big", "a", "b"}}) {
        EXPECT_EQ(runProgram(VANTRIXER_THUMBNAILER, wrong, folder.path()).exitStatus, 2);
    }
}

}  // namespace
}  // namespace vantrixer::testing
