/*
 * Runs the preset manager's save, list, load and delete against real files. The fixture gives a
 * test its own presets folder, builds a processor on it and exposes the folder and a wider root
 * around it. Tests act through the manager or plant files by hand, then look at three things
 * together: the files on disk, the current preset name with its user flag, and the program index.
 * Listing files under root rather than the presets folder also reveals a file written in the wrong
 * place. On Windows the tests are skipped unless a Wine prefix is set.
 */
#include "HostNotifications.h"
#include "SmallStack.h"
#include "TestParameters.h"
#include "processor/NimbrelProcessor.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include "TestHome.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace TestParameters;

namespace
{
    // The preset file of a freshly constructed processor, byte for byte.
    const char* const initPresetText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<PARAMS>\r\n"
        "  <PARAM id=\"bypass\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"division\" value=\"4.0\"/>\r\n"
        "  <PARAM id=\"duckAttack\" value=\"5.0\"/>\r\n"
        "  <PARAM id=\"duckRelease\" value=\"120.0\"/>\r\n"
        "  <PARAM id=\"duckSens\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"duckSource\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"ducking\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"feedback\" value=\"35.0\"/>\r\n"
        "  <PARAM id=\"hpf\" value=\"120.0\"/>\r\n"
        "  <PARAM id=\"mix\" value=\"21.0\"/>\r\n"
        "  <PARAM id=\"modDepth\" value=\"2.5\"/>\r\n"
        "  <PARAM id=\"modRate\" value=\"0.1300000101327896\"/>\r\n"
        "  <PARAM id=\"mode\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"outputDb\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"saturation\" value=\"0.25\"/>\r\n"
        "  <PARAM id=\"sync\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"timeMs\" value=\"375.0\"/>\r\n"
        "  <PARAM id=\"tone\" value=\"6000.0\"/>\r\n"
        "</PARAMS>\r\n";

    // One string holds both the names and their order, so a single comparison checks the two and a
    // failure prints the whole list. An empty list gives an empty string.
    juce::String joined (const juce::StringArray& names)
    {
        return names.joinIntoString ("|");
    }

    bool isUserPreset (NimbrelProcessor& processor)
    {
        return processor.valueTreeState.state.getProperty ("isUserPreset");
    }

    // Every file under a folder, relative to it, so a test sees anything written where it should not be.
    juce::StringArray filesUnder (const juce::File& folder)
    {
        juce::StringArray names;

        // Searches subfolders but does not follow links. Folders themselves are not listed, so a
        // tree of empty folders counts as no files.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            names.add (file.getRelativePathFrom (folder));

        // The file system returns files in no fixed order, so sorting makes the result comparable.
        names.sort (false);
        return names;
    }

    // A preset document whose elements nest depth levels deep inside the root.
    juce::String nested (int depth)
    {
        // For a depth of 2 this gives <PARAMS><a><a></a></a></PARAMS>.
        return "<PARAMS>" + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth) + "</PARAMS>";
    }

    // Each test gets its own HOME, and so its own presets folder, before its processor exists.
    class UserPresets : public ::testing::Test
    {
    protected:
#if ! JUCE_WINDOWS
        // Must stay the first member. Members are built in this order, so HOME is changed before
        // the processor makes its folder, and the processor is gone before the temporary home is
        // deleted.
        ScopedTemporaryHome home;
#endif
        NimbrelProcessor processor;
        PresetManager& presets = processor.presetManager;
        const juce::File folder = presets.getPresetsFolder();

#if JUCE_WINDOWS
        // The shell's application-data folder ignores HOME: the tests use it only inside the
        // scratch Wine prefix of the test script, and empty it around each test.
        const juce::File root = folder.getParentDirectory().getParentDirectory();

        void SetUp() override
        {
            // Skipping here returns before the folder is emptied and keeps the test body from
            // running.
            if (juce::SystemStats::getEnvironmentVariable ("WINEPREFIX", {}).isEmpty())
                GTEST_SKIP() << "would touch the real application-data folder";

            emptyFolder();
        }

        void TearDown() override
        {
            // TearDown runs even after a skip in SetUp, so the check is repeated before anything
            // is deleted.
            if (juce::SystemStats::getEnvironmentVariable ("WINEPREFIX", {}).isNotEmpty())
                emptyFolder();
        }

        void emptyFolder() const
        {
            folder.deleteRecursively();
            // The folder has to be put back, as the manager makes it when the processor is built
            // and not on a save.
            folder.createDirectory();
        }
#else
        // The whole temporary home, so a file that lands beside the presets folder is seen too.
        const juce::File root = home.getFolder();
#endif

        // Joined by hand, as getChildFile would send a name starting with '~' elsewhere.
        juce::File fileIn (const juce::String& fileName) const
        {
            return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
        }

        // Every file written anywhere under root, for a test that only fileName may be there.
        juce::String onlyPresetFile (const juce::String& fileName) const
        {
            return fileIn (fileName).getRelativePathFrom (root);
        }
    };

#if ! JUCE_WINDOWS
    // Lifts the file-size limit of the process for as long as it lives, so that writes are cut
    // short as on a full disk; works for root too, where permissions do not stop writes.
    class ScopedFileSizeLimit
    {
    public:
        explicit ScopedFileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &previous);
            // By default this signal ends the process when a write passes the limit. With it
            // ignored, the write just fails.
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            auto limited = previous;
            // Lowers the soft limit and leaves the hard one alone, so the destructor can raise it
            // again without special rights. The limit holds for the whole process, so keep the
            // scope short.
            limited.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limited);
        }

        ~ScopedFileSizeLimit()
        {
            // The limit goes back before the handler, so no write can raise the signal while its
            // default action is in force.
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };
#endif
} // namespace

TEST_F (UserPresets, ConstructionMakesThePresetsFolderInHome)
{
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (root));
    EXPECT_TRUE (presets.getUserPresetNames().isEmpty());
}

TEST_F (UserPresets, SaveWritesTheStateWithoutThePresetProperties)
{
    // Sets the index directly. Calling setCurrentProgram would also load that program's values,
    // and the file would no longer match initPresetText.
    processor.currentProgram = 5;

    ASSERT_TRUE (presets.saveUserPreset ("My Preset"));

    EXPECT_EQ (joined (filesUnder (root)), onlyPresetFile ("My Preset.kpset"));
    EXPECT_EQ (fileIn ("My Preset.kpset").loadFileAsString(), initPresetText);
    EXPECT_EQ (presets.getCurrentPresetName(), "My Preset");
    EXPECT_TRUE (isUserPreset (processor));
    EXPECT_EQ (processor.getCurrentProgram(), 5) << "saving moves no program";
    EXPECT_TRUE (presets.userPresetExists ("My Preset"));
    EXPECT_EQ (joined (presets.getUserPresetNames()), "My Preset");
}

TEST_F (UserPresets, SavingAgainReplacesTheFile)
{
    ASSERT_TRUE (presets.saveUserPreset ("My Preset"));
    // Makes the second save differ from the first, so an old file left in place would be noticed.
    setParameter (processor, ParamID::feedback, 80.0f);
    ASSERT_TRUE (presets.saveUserPreset ("My Preset"));

    EXPECT_TRUE (fileIn ("My Preset.kpset").loadFileAsString().contains ("<PARAM id=\"feedback\" value=\"80.0\"/>"));
    EXPECT_EQ (joined (presets.getUserPresetNames()), "My Preset");
    EXPECT_EQ (joined (filesUnder (folder)), "My Preset.kpset") << "no temporary file is left";
}

TEST_F (UserPresets, RefusedNamesWriteNothing)
{
    // Four groups: exact factory names, names with control characters, Windows device names in
    // either case and with an extension, and names of which nothing usable remains, being just
    // dots or characters that are removed.
    const std::vector<juce::String> names {
        "",
        "Pad Wide",
        "Init (Dotted 1/8)",
        "Lead M/S Ethereal",
        "tab\there",
        "line\nbreak",
        "bell\a",
        juce::String::charToString (0x7f),
        juce::String::charToString (0x85) + "x",
        "CON",
        "con",
        "NUL",
        "nul.txt",
        "COM1",
        "LPT1",
        "lpt9.kpset",
        "AUX .x",
        "PRN",
        "CONOUT$",
        ".",
        "..",
        "...",
        "/",
        "\\\\",
        "?*:|",
        "\"<>\"",
    };

    processor.setCurrentProgram (3);
    int calls = 0;
    // Attached after the program change, so the count starts at zero for the refused calls.
    presets.onPresetChanged = [&calls] (const juce::String&, bool) { ++calls; };

    for (const auto& name : names)
    {
        // The four operations must agree on a refused name. If one of them accepted it, a preset
        // could be saved that cannot be loaded or deleted.
        EXPECT_FALSE (presets.saveUserPreset (name)) << name;
        EXPECT_FALSE (presets.userPresetExists (name)) << name;
        EXPECT_FALSE (presets.loadUserPreset (name)) << name;
        EXPECT_FALSE (presets.deleteUserPreset (name)) << name;
    }

    EXPECT_EQ (joined (filesUnder (root)), "");
    EXPECT_EQ (presets.getCurrentPresetName(), "Lead Wide Ping");
    EXPECT_EQ (calls, 0);
}

TEST_F (UserPresets, NamesAreMadeLegalAndStayInTheFolder)
{
    struct Row
    {
        juce::String name;
        juce::String fileName;
    };

    // Separators and other illegal characters are dropped, not replaced: "../escape" keeps its
    // dots and becomes "..escape". Factory names are compared with case, so "pad wide" is allowed,
    // and COM10 is no device name. 300 letters are cut to 128 before the extension. The accented
    // name is split in two literals because the e after \x9f would otherwise be read as part of
    // the hex escape.
    const std::vector<Row> rows {
        { "pad wide", "pad wide.kpset" },
        { "Lead M/S Ethereal (User)", "Lead MS Ethereal (User).kpset" },
        { "../escape", "..escape.kpset" },
        { "..\\..\\up", "....up.kpset" },
        { "/etc/passwd", "etcpasswd.kpset" },
        { "C:\\Windows\\win", "CWindowswin.kpset" },
        { "~", "~.kpset" },
        { "~/home", "~home.kpset" },
        { "~root", "~root.kpset" },
        { "A#B@C", "ABC.kpset" },
        { "CONSOLE", "CONSOLE.kpset" },
        { "COM10", "COM10.kpset" },
        { ".hidden", ".hidden.kpset" },
        { juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 128) + ".kpset" },
        { juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                  "e"),
          juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                  "e.kpset") },
    };

    for (const auto& row : rows)
    {
        ASSERT_TRUE (presets.saveUserPreset (row.name)) << row.name;

        // The shown name and the file name differ, for example "C:\Windows\win" and
        // "CWindowswin.kpset", so later calls must turn the name into the file name by the same
        // rule.
        EXPECT_EQ (presets.getCurrentPresetName(), row.name) << "the name is kept as given";
        EXPECT_EQ (presets.getPresetFile (row.name), fileIn (row.fileName)) << row.name;
        EXPECT_EQ (joined (filesUnder (root)), onlyPresetFile (row.fileName)) << row.name;
        EXPECT_TRUE (presets.userPresetExists (row.name)) << row.name;
        EXPECT_TRUE (presets.loadUserPreset (row.name)) << row.name;
        // Leaves the folder empty for the next row, which expects to find a single file.
        EXPECT_TRUE (presets.deleteUserPreset (row.name)) << row.name;
        EXPECT_EQ (joined (filesUnder (root)), "") << row.name;
    }
}

TEST_F (UserPresets, ListHoldsOnlyPresetFilesDirectlyInTheFolderInNaturalOrder)
{
    // Saved in another order than the expected one, so the list cannot pass by keeping the order
    // of creation.
    for (const auto* name : { "Preset 10", "Preset 2", "b", "A" })
        ASSERT_TRUE (presets.saveUserPreset (name)) << name;

    ASSERT_TRUE (fileIn ("Sub").createDirectory());
    ASSERT_TRUE (fileIn ("Sub").getChildFile ("Nested.kpset").replaceWithText (initPresetText));
    // A folder with the preset extension must not pass for a preset, neither in the list nor by
    // name.
    ASSERT_TRUE (fileIn ("Folder.kpset").createDirectory());
    ASSERT_TRUE (fileIn ("Folder.kpset").getChildFile ("Inner.kpset").replaceWithText (initPresetText));
    ASSERT_TRUE (fileIn ("notes.txt").replaceWithText ("x"));

    // Case is ignored and numbers compare by value, so b comes before Preset, and 2 before 10.
    EXPECT_EQ (joined (presets.getUserPresetNames()), "A|b|Preset 2|Preset 10");
    EXPECT_FALSE (presets.userPresetExists ("Folder"));
    EXPECT_FALSE (presets.userPresetExists ("Nested"));
    EXPECT_FALSE (presets.loadUserPreset ("Folder"));
}

TEST_F (UserPresets, FileWithARemovedCharacterIsListedButNotLoaded)
{
    ASSERT_TRUE (fileIn ("A#B.kpset").replaceWithText (initPresetText));
    ASSERT_TRUE (fileIn (".kpset").replaceWithText (initPresetText));

    EXPECT_EQ (joined (presets.getUserPresetNames()), ".kpset|A#B");
    // The name loses its # on the way to a file name, so the manager looks for AB.kpset, which
    // does not exist. The planted file is listed but cannot be reached by name.
    EXPECT_FALSE (presets.loadUserPreset ("A#B"));
    EXPECT_FALSE (presets.deleteUserPreset ("A#B"));
    EXPECT_TRUE (fileIn ("A#B.kpset").existsAsFile());
}

TEST_F (UserPresets, LoadRestoresTheValuesButKeepsBypass)
{
    // Program 16 has feedback 75 and tone 3000. Program 7, set before each load, has 25 and 9000,
    // so a load that did nothing would fail.
    processor.setCurrentProgram (16);
    ASSERT_TRUE (presets.saveUserPreset ("Dubby"));

    for (const bool bypassed : { true, false })
    {
        processor.setCurrentProgram (7);
        setParameter (processor, ParamID::bypass, bypassed ? 1.0f : 0.0f);

        ASSERT_TRUE (presets.loadUserPreset ("Dubby"));

        EXPECT_FLOAT_EQ (rawValue (processor, ParamID::feedback), 75.0f);
        EXPECT_FLOAT_EQ (rawValue (processor, ParamID::tone), 3000.0f);
        EXPECT_EQ (rawValue (processor, ParamID::bypass), bypassed ? 1.0f : 0.0f);
        EXPECT_EQ (presets.getCurrentPresetName(), "Dubby");
        EXPECT_TRUE (isUserPreset (processor));
        EXPECT_EQ (processor.getCurrentProgram(), 7) << "no factory preset is named Dubby";
    }
}

// The host hears of a program change whenever the index moves without its own program call.
TEST_F (UserPresets, HostHearsOfEveryProgramChangeItDidNotMake)
{
    struct Row
    {
        const char* label;
        std::function<void()> action;
        int programChanges;
        int program;
    };

    ASSERT_TRUE (presets.saveUserPreset ("Dubby"));
    // Copied by hand because saveUserPreset refuses a factory name. Such a file can still be
    // loaded, and its name then moves the index to 16.
    ASSERT_TRUE (presets.getPresetFile ("Dubby").copyFileTo (presets.getPresetFile ("Dub Wide")));

    const std::vector<Row> rows {
        { "factory preset picked in the editor", [&] { presets.loadFactoryPreset (13); }, 1, 13 },
        { "factory preset of the current program", [&] { presets.loadFactoryPreset (7); }, 0, 7 },
        { "user preset of its own name", [&] { presets.loadUserPreset ("Dubby"); }, 0, 7 },
        { "user preset named like a factory preset", [&] { presets.loadUserPreset ("Dub Wide"); }, 1, 16 },
        { "the host's own program change", [&] { processor.setCurrentProgram (3); }, 0, 3 },
    };

    for (const auto& row : rows)
    {
        processor.setCurrentProgram (7);
        // Created after the reset to program 7, so that change is not counted against the row.
        const HostNotifications host (processor);

        row.action();

        EXPECT_EQ (host.programChanges, row.programChanges) << row.label;
        EXPECT_EQ (processor.getCurrentProgram(), row.program) << row.label;
    }
}

TEST_F (UserPresets, BypassInTheFileIsIgnored)
{
    setParameter (processor, ParamID::bypass, 1.0f);
    // The file now holds bypass on while the processor is switched off again, so a load that
    // applied the stored value would show.
    ASSERT_TRUE (presets.saveUserPreset ("Bypassed"));
    setParameter (processor, ParamID::bypass, 0.0f);

    ASSERT_TRUE (presets.loadUserPreset ("Bypassed"));
    EXPECT_EQ (rawValue (processor, ParamID::bypass), 0.0f);
}

TEST_F (UserPresets, ReadingRuleRefusesAnythingButAWholePresetDocument)
{
    const juce::String valid (initPresetText);

    struct Row
    {
        const char* label;
        juce::String text;
    };

    // The root tag must match in case here, although a host's state block may spell it otherwise.
    // In the last row each /> stands inside quotes, so none of the hundred tags closes itself, and
    // a depth count that overlooks quotes would see no nesting.
    const std::vector<Row> rows {
        { "empty", "" },
        { "not XML", "hello" },
        { "truncated", valid.substring (0, valid.length() / 2) },
        { "root in lower case", valid.replace ("PARAMS", "params") },
        { "other root", valid.replace ("PARAMS", "STATE") },
        { "nested deeper than any state", nested (100000) },
        { "nesting hidden in quotes", "<PARAMS>" + juce::String::repeatedString ("<a b=\"/>\" c='/>'>", 100) + "</PARAMS>" },
    };

    processor.setCurrentProgram (7);
    setParameter (processor, ParamID::bypass, 1.0f);
    // Taken after the program and bypass are set, as the state that each refused file must leave
    // behind. The copy is independent, so later changes to the live state do not reach it.
    const auto before = processor.valueTreeState.copyState();

    for (const auto& row : rows)
    {
        ASSERT_TRUE (fileIn ("Broken.kpset").replaceWithText (row.text)) << row.label;

        // Starts as true, so the expected false has to come from the call on the other thread.
        bool loaded = true;
        runOnSmallStack ([&] { loaded = presets.loadUserPreset ("Broken"); });
        EXPECT_FALSE (loaded) << row.label;
        EXPECT_TRUE (processor.valueTreeState.copyState().isEquivalentTo (before)) << row.label;
        // Asks the reader directly as well, so the refusal is known to lie in the reading and not
        // in a later step. A refused file gives an invalid tree.
        EXPECT_FALSE (PresetManager::readPresetFile (fileIn ("Broken.kpset"), "PARAMS").isValid()) << row.label;
    }
}

TEST_F (UserPresets, HugeFileIsNotRead)
{
    const juce::String valid (initPresetText);
    // Spaces before the closing tag keep the XML valid. The 1 << 21 of them add 2 MiB, so size
    // alone is the reason to refuse.
    ASSERT_TRUE (fileIn ("Huge.kpset").replaceWithText (valid.replace ("</PARAMS>", juce::String::repeatedString (" ", 1 << 21) + "</PARAMS>")));
    EXPECT_FALSE (presets.loadUserPreset ("Huge"));
}

TEST_F (UserPresets, ModestNestingOfUnknownContentStillLoads)
{
    // The tags inside the comment and the CDATA section open no elements, so they must not count
    // towards the depth. The real nesting is 40 levels.
    ASSERT_TRUE (fileIn ("Nested.kpset").replaceWithText (nested (40).replace ("<PARAMS>", "<PARAMS><!-- <x><x><x> --><![CDATA[<y><y>]]>")));
    EXPECT_TRUE (presets.loadUserPreset ("Nested"));
}

TEST_F (UserPresets, MissingOrBrokenValuesInAPresetTakeTheirDefaults)
{
    // Moves tone to 3000 and feedback to 75 first, so falling back to the defaults can be told
    // from leaving the old values in place.
    processor.setCurrentProgram (16);
    ASSERT_TRUE (fileIn ("Sparse.kpset").replaceWithText ("<PARAMS><PARAM id=\"tone\" value=\"nan\"/><PARAM id=\"mix\" value=\"40\"/></PARAMS>"));

    ASSERT_TRUE (presets.loadUserPreset ("Sparse"));

    EXPECT_FLOAT_EQ (rawValue (processor, ParamID::tone), 6000.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, ParamID::mix), 40.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, ParamID::feedback), 35.0f) << "missing: the default, not Dub Wide's 75";
}

TEST_F (UserPresets, PresetsStillLoadAfterAStateWithALowerCaseTag)
{
    ASSERT_TRUE (presets.saveUserPreset ("Mine"));

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Skips the 8 header bytes and drops the closing byte, 9 in all, to get at the XML text.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    juce::MemoryBlock lowerCase;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text.replace ("PARAMS", "params")), lowerCase);
    processor.setStateInformation (lowerCase.getData(), (int) lowerCase.getSize());

    // The file's root is PARAMS and presets are read with case. The load works because the
    // restored state did not take on the lower-case tag.
    EXPECT_TRUE (presets.loadUserPreset ("Mine"));
}

TEST_F (UserPresets, DeleteRemovesTheFileAndLeavesCustom)
{
    processor.setCurrentProgram (9);
    ASSERT_TRUE (presets.saveUserPreset ("Other"));
    // Saved last, so Mine is the current preset when it is deleted. That is what turns the name
    // into Custom and clears the user flag, while the index stays at 9.
    ASSERT_TRUE (presets.saveUserPreset ("Mine"));

    EXPECT_TRUE (presets.deleteUserPreset ("Mine"));
    EXPECT_FALSE (fileIn ("Mine.kpset").exists());
    EXPECT_EQ (presets.getCurrentPresetName(), "Custom");
    EXPECT_FALSE (isUserPreset (processor));
    EXPECT_EQ (processor.getCurrentProgram(), 9);

    EXPECT_FALSE (presets.deleteUserPreset ("Mine")) << "already gone";
    EXPECT_FALSE (presets.deleteUserPreset ("Pad Wide")) << "factory presets have no file";

    // Makes a factory preset current, so the deletion below concerns a preset that is not in use.
    processor.setCurrentProgram (2);
    EXPECT_TRUE (presets.deleteUserPreset ("Other"));
    EXPECT_EQ (presets.getCurrentPresetName(), "Lead Triplet") << "deleting another preset keeps the current one";
    EXPECT_EQ (joined (filesUnder (folder)), "");
}

TEST_F (UserPresets, DeleteOutsideTheFolderIsImpossible)
{
    const auto nimbrelFolder = folder.getParentDirectory();
    // This is the file "../victim" would reach if the name were joined to the folder unchanged.
    // The one below stands where "~/victim" would lead when root is the home folder.
    ASSERT_TRUE (nimbrelFolder.getChildFile ("victim.kpset").replaceWithText ("keep"));
    ASSERT_TRUE (root.getChildFile ("victim.kpset").replaceWithText ("keep"));

    for (const auto* name : { "../victim", "..", "~/victim", "/victim" })
        EXPECT_FALSE (presets.deleteUserPreset (name)) << name;

    EXPECT_TRUE (nimbrelFolder.getChildFile ("victim.kpset").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("victim.kpset").existsAsFile());
}

TEST_F (UserPresets, FailedWriteKeepsTheOldFile)
{
#if ! JUCE_WINDOWS
    ASSERT_TRUE (presets.saveUserPreset ("Keep"));
    const auto original = fileIn ("Keep.kpset").loadFileAsString();
    setParameter (processor, ParamID::feedback, 80.0f);
    // Puts another name in place of Keep. Otherwise the check at the end could not tell whether
    // the failed save had set the current preset.
    presets.setCurrentPreset ("Dub Wide", false);

    {
        // Cut short as on a full disk: the stream reports no error, only the size shows it.
        const ScopedFileSizeLimit limit (64);
        EXPECT_FALSE (presets.saveUserPreset ("Keep"));
    }

    EXPECT_EQ (fileIn ("Keep.kpset").loadFileAsString(), original);
    EXPECT_EQ (joined (filesUnder (folder)), "Keep.kpset") << "the cut-short temporary file is removed";
    EXPECT_EQ (presets.getCurrentPresetName(), "Dub Wide");
#endif

    ASSERT_TRUE (fileIn ("Busy.kpset").createDirectory());
    // The file inside proves afterwards that the folder was neither emptied nor replaced.
    ASSERT_TRUE (fileIn ("Busy.kpset").getChildFile ("inside").replaceWithText ("x"));
    EXPECT_FALSE (presets.saveUserPreset ("Busy")) << "a folder in the way is not replaced";
    EXPECT_TRUE (fileIn ("Busy.kpset").getChildFile ("inside").existsAsFile());
}

TEST_F (UserPresets, UnwritableFolderRefusesTheSave)
{
    ASSERT_TRUE (presets.saveUserPreset ("Keep"));
    const auto original = fileIn ("Keep.kpset").loadFileAsString();

#if JUCE_WINDOWS
    GTEST_SKIP() << "a read-only folder still takes new files on Windows";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root; FailedWriteKeepsTheOldFile covers the failure path";
#endif

    ASSERT_TRUE (folder.setReadOnly (true));
    setParameter (processor, ParamID::feedback, 80.0f);
    // The results are stored and checked after the folder is writable again. Left read-only, it
    // would keep its files, and the temporary home could not be removed.
    const auto saved = presets.saveUserPreset ("Keep");
    const auto savedNew = presets.saveUserPreset ("New");
    folder.setReadOnly (false);

    EXPECT_FALSE (saved);
    EXPECT_FALSE (savedNew);
    // The read-only flag is on the folder, not on this file, so a save over an existing preset has
    // to fail along with one under a new name.
    EXPECT_EQ (fileIn ("Keep.kpset").loadFileAsString(), original);
    EXPECT_EQ (joined (filesUnder (folder)), "Keep.kpset");
}

TEST_F (UserPresets, RemovedFolderListsNothingAndSavesNothing)
{
    ASSERT_TRUE (presets.saveUserPreset ("Mine"));
    ASSERT_TRUE (folder.deleteRecursively());

    EXPECT_TRUE (presets.getUserPresetNames().isEmpty());
    EXPECT_FALSE (presets.userPresetExists ("Mine"));
    EXPECT_FALSE (presets.saveUserPreset ("Mine"));
    EXPECT_FALSE (presets.loadUserPreset ("Mine"));
    EXPECT_FALSE (folder.exists()) << "the folder is made only when the processor is built";
    // The failed save and load leave the current name as the first save set it, even though its
    // file is gone.
    EXPECT_EQ (presets.getCurrentPresetName(), "Mine");
}
