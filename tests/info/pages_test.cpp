/*
 * Runs the help and about pages on the headless screen and compares text, positions and colours
 * with what is expected. stop_on_page brings a page up by queueing one key for each page before
 * it; lines_of turns the page's text into rows with colours, and expect_page checks these and the
 * empty rest of the screen. The about page is tested through the palette log as well, where the
 * changing brightness of its title leaves one entry per write.
 */
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "info/info.h"
#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/screen/screen.h"
#include "support/fixture.h"

namespace {

class PageTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
    }

    // Runs `show` with `keys` keys waiting and stops it while it waits on
    // the next page; returns false if it returned instead.
    static bool stop_on_page(const std::function<void()>& show, int keys) {
        // Each key turns one page, so 2 keys stop on the third page; as many keys as there are
        // pages make `show` return, giving false.
        for (int i = 0; i < keys; ++i) headless::push_key("x");
        headless::set_time_limit(headless::now() + kUnitsPerSecond);
        try {
            show();
        } catch (const headless::TimeLimitReached&) {
            return true;
        }
        return false;
    }
};

const std::string kPrompt = "(Press a key to continue). . . ";

struct ExpectedLine {
    int row;
    int color;
    std::string_view text;
};

// Every line at its row and colour, within 39 characters (the pages keep
// clear of the last column), and nothing anywhere else but the prompt.
void expect_page(const std::vector<ExpectedLine>& lines) {
    // Row 23 belongs to the prompt and is checked on its own below.
    std::set<int> used = {23};
    for (const ExpectedLine& line : lines) {
        SCOPED_TRACE("row " + std::to_string(line.row));
        used.insert(line.row);
        ASSERT_LE(line.text.size(), 39u);
        std::string padded(line.text);
        // Comparing the full 40 columns also catches characters left over behind the line.
        padded.resize(40, ' ');
        EXPECT_EQ(headless::screen_text(line.row, 1, 40), padded);
        for (int col = 1; col <= static_cast<int>(line.text.size()); ++col) {
            if (line.text[col - 1] == ' ') continue;
            ASSERT_EQ(headless::text_color_at(line.row, col), line.color) << "column " << col;
        }
    }
    EXPECT_EQ(headless::screen_text(23, 1, 31), kPrompt);
    EXPECT_EQ(headless::text_color_at(23, 1), 115);
    for (int row = 1; row <= 25; ++row) {
        if (used.count(row)) continue;
        EXPECT_EQ(headless::screen_text(row, 1, 40), std::string(40, ' ')) << "row " << row;
    }
}

std::vector<ExpectedLine> lines_of(std::span<const std::string_view> page, int first_row,
                                   const std::function<int(int row)>& color_of) {
    std::vector<ExpectedLine> out;
    // Rows are consecutive, empty lines included: the third line of a page starting at row 2 is
    // expected in row 4.
    int row = first_row;
    for (std::string_view text : page) {
        out.push_back({row, color_of(row), text});
        ++row;
    }
    return out;
}

TEST_F(PageTest, HowToPlayPagesKeepTheirRowsAndColours) {
    ASSERT_EQ(kHowToPlayText[0].size(), 20u);
    ASSERT_EQ(kHowToPlayText[1].size(), 21u);
    ASSERT_EQ(kHowToPlayText[2].size(), 11u);
    // The first page runs from 80 at row 2 down to 61 at row 21. The second restarts at 45 every
    // eight rows, at rows 1, 9 and 17, with 38 at rows 8 and 16. The third falls from 45 at row 2
    // to 36 at row 11 and stays there for row 12.
    const std::function<int(int)> colors[] = {
        [](int row) { return 82 - row; },
        [](int row) { return row <= 8 ? 46 - row : row <= 16 ? 54 - row : 62 - row; },
        [](int row) { return std::max(47 - row, 36); },
    };
    const int first_rows[] = {2, 1, 2};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        SetUp();
        ASSERT_TRUE(stop_on_page(show_how_to_play_pages, page));
        expect_page(lines_of(kHowToPlayText[page], first_rows[page], colors[page]));
    }
    SetUp();
    EXPECT_FALSE(stop_on_page(show_how_to_play_pages, 3));
}

TEST_F(PageTest, ConfigPagesKeepTheirRowsAndColours) {
    const std::size_t counts[] = {15, 18, 16, 17};
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        ASSERT_EQ(kConfigHelpText[page].size(), counts[page]);
        SetUp();
        ASSERT_TRUE(stop_on_page(show_config_help_pages, page));
        // Here each page begins at row 2 with colour 80; the 18 lines of the second end at row 19
        // with 63.
        expect_page(lines_of(kConfigHelpText[page], 2, [](int row) { return 82 - row; }));
    }
    SetUp();
    EXPECT_FALSE(stop_on_page(show_config_help_pages, 4));
    // The last key clears the screen before the info menu comes back.
    EXPECT_EQ(headless::screen_text(2, 1, 40), std::string(40, ' '));
}

TEST_F(PageTest, CycleLocationSwitchIsExplainedWithWhatItDoesToPlay) {
    const std::span<const std::string_view> page = kConfigHelpText[1];
    const auto first = std::find_if(page.begin(), page.end(), [](std::string_view line) {
        return line.starts_with("Cycle Location");
    });
    ASSERT_NE(first, page.end());
    std::string paragraph;
    // The paragraph ends at an empty line or the end of the page. The added space keeps the last
    // word of one line from running into the first of the next.
    for (auto line = first; line != page.end() && !line->empty(); ++line) {
        paragraph += std::string(*line) + " ";
    }
    // Heads block each other with the marker on; off, running into one is a crash.
    EXPECT_NE(paragraph.find("block"), std::string::npos) << paragraph;
    EXPECT_NE(paragraph.find("crash"), std::string::npos) << paragraph;
}

TEST_F(PageTest, KeysTypedBeforeThePagesTurnThemAtOnce) {
    struct Case {
        const char* name;
        void (*show)();
        int pages;
    };
    const Case cases[] = {
        {"about", show_about_page, 1},
        {"keyboard", show_keyboard_page, 1},
        {"how to play", show_how_to_play_pages, 3},
        {"config", show_config_help_pages, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Esc and arrows are keys like any other here.
        headless::push_key("\x1b");
        // One key for each page, the Esc being the first: three pages get Esc and two arrows.
        for (int i = 1; i < c.pages; ++i) headless::push_key(std::string("\0M", 2));
        // A page that dropped the waiting keys would still be waiting at this limit and throw.
        headless::set_time_limit(headless::now() + kUnitsPerSecond / 10);
        EXPECT_NO_THROW(c.show());
        EXPECT_TRUE(machine::keys.empty());
    }
}

TEST_F(PageTest, KeyboardPageShowsThePlayKeys) {
    ASSERT_TRUE(stop_on_page(show_keyboard_page, 0));
    struct Item {
        int row, column, color;
        std::string text;
    };
    // Cycle 4 is steered with arrow keys, shown by the down and right symbols of code page 437,
    // one character each.
    const Item items[] = {
        {2, 15, 15, "Control Keys"}, {6, 19, 15, "LEFT"},   {6, 28, 15, "RIGHT"},
        {8, 3, 1, "CYCLE 1 :"},      {8, 20, 1, "Q"},        {8, 30, 1, "W"},
        {10, 3, 2, "CYCLE 2 :"},     {10, 20, 2, "B"},       {10, 30, 2, "N"},
        {12, 3, 3, "CYCLE 3 :"},     {12, 20, 3, "="},       {12, 30, 3, "\\"},
        {14, 3, 4, "CYCLE 4 :"},     {14, 20, 4, "\x19"},    {14, 30, 4, "\x10"},
        {18, 3, 15, "Mass Kill"},    {18, 24, 15, "ESC"},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(headless::screen_text(item.row, item.column, static_cast<int>(item.text.size())),
                  item.text);
        EXPECT_EQ(headless::text_color_at(item.row, item.column), item.color);
    }
    // Each cycle's row sits inside a frame of its own colour.
    for (int i = 0; i < 4; ++i) {
        // y 60 is in the middle of text row 8, which covers 56 to 63; the rows of two neighbouring
        // cycles are 16 pixels apart.
        EXPECT_EQ(headless::pixel(10, 60 + 16 * i), i + 1);
        EXPECT_EQ(headless::pixel(300, 60 + 16 * i), i + 1);
    }
}

class AboutPageTest : public PageTest {
protected:
    static std::vector<int> title_levels() {
        std::vector<int> levels;
        for (const headless::PaletteWrite& w : headless::palette_log()) {
            // Entry 22 is the title's colour. Red and blue are equal and green is 0, so the red
            // value alone stands for the level.
            if (w.index != 22) continue;
            EXPECT_EQ(w.color.r, w.color.b);
            EXPECT_EQ(w.color.g, 0);
            levels.push_back(w.color.r);
        }
        return levels;
    }
};

TEST_F(AboutPageTest, TitleStaysHiddenWhenAKeyIsAlreadyWaiting) {
    headless::push_key("x");
    show_about_page();
    // Exactly one write, to black: the waiting key ends the page before the title gets any
    // brighter.
    EXPECT_EQ(title_levels(), std::vector<int>{0});
    EXPECT_EQ(headless::palette(23), (Rgb6{0, 50, 0}));

    // Every piece of text in its colour, and no other text above the glow.
    struct Piece {
        int row, column, color;
        std::string_view text;
    };
    // Pieces in one row adjoin: the first label on row 6 fills columns 1 to 14, so the next piece
    // begins at 15.
    const Piece pieces[] = {
        {2, 15, 22, "Strandor"},
        {3, 4, 23, "A Quillmark Software Production"},
        {6, 1, 40, "    Coded by: "}, {6, 15, 45, "Tamsin Kell"}, {6, 26, 37, " (Odo Varga)"},
        {8, 1, 40, "    Tested by: "}, {8, 16, 45, "Ruth Ansel"},
    };
    // Row numbers start at 1, so entry 0 is unused; the pieces are laid over blank rows to give
    // the full expected text.
    std::vector<std::string> rows(17, std::string(40, ' '));
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(std::string(piece.text));
        rows[piece.row].replace(piece.column - 1, piece.text.size(), piece.text);
        for (int k = 0; k < static_cast<int>(piece.text.size()); ++k) {
            if (piece.text[k] == ' ') continue;
            EXPECT_EQ(headless::text_color_at(piece.row, piece.column + k), piece.color)
                << "column " << piece.column + k;
        }
    }
    for (int row = 1; row <= 16; ++row) {
        EXPECT_EQ(headless::screen_text(row, 1, 40), rows[row]) << "row " << row;
    }
    // The corner glow: white in each bottom corner, darker inwards.
    EXPECT_EQ(headless::pixel(0, 199), 162);
    EXPECT_EQ(headless::pixel(319, 199), 161);
    EXPECT_EQ(headless::pixel(0, 137), 100);
}

TEST_F(AboutPageTest, TitlePulsesOneStepARefreshUntilAKeyArrives) {
    const GameTime key_at = 5 * kUnitsPerSecond;
    headless::schedule_key(key_at, "\x1b");
    show_about_page();
    EXPECT_GE(headless::now(), key_at);
    // The return has to come within two refreshes, 1/30 s, of the key.
    EXPECT_LT(headless::now(), key_at + kUnitsPerSecond / 30);

    const std::vector<int> levels = title_levels();
    ASSERT_GT(levels.size(), 200u);  // 5 s at 60 refreshes a second
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 63);
    // A difference of exactly 1 also rules out repeats at the top and at black. From 0 to 63 takes
    // 63 steps, so a full swell and fall, 126 steps, fits well into five seconds.
    for (std::size_t i = 1; i < levels.size(); ++i) {
        ASSERT_EQ(std::abs(levels[i] - levels[i - 1]), 1) << i;
    }
    // Back down to black after the first swell, then up again.
    const auto first_top = std::find(levels.begin(), levels.end(), 63);
    const auto next_black = std::find(first_top, levels.end(), 0);
    ASSERT_NE(next_black, levels.end());
    EXPECT_GT(*(next_black + 1), 0);

    std::vector<GameTime> times;
    for (const headless::PaletteWrite& w : headless::palette_log()) {
        if (w.index == 22) times.push_back(w.time);
    }
    // Starts at 2, so the gap between the opening write of 0 and the first pulse step may be
    // shorter than a refresh.
    for (std::size_t i = 2; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], kUnitsPerSecond / 60) << i;
    }
}

}  // namespace
