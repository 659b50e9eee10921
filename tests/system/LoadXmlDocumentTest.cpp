/*
 * Tests LoadXmlDocument, which loads an XML file through a FileLocator and replaces each <include
 * src> element with the child elements of the named file's root when that root has the same name
 * as the include's parent. Other include attributes are conditions checked against the
 * application's settings; an include that fails or is skipped stays in place, and failures log at
 * most one line each. Shape turns a result into one string, so each test compares the whole
 * element tree at once.
 */
#include "system/LoadXmlDocument.h"

#include "RecordingApplication.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/application/CommandLine.h"
#include "support/LogCapture.h"
#include "support/StubSystem.h"
#include "support/TestData.h"
#include "system/FileLocator.h"
#include "system/ScrambleFileData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>

using TestSupport::LogCapture;
using TestSupport::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::FileLocator;
using Wm3::SmartPointer;
using Wm3::String;

namespace
{

// The element tree of a document as "name(child,child(grandchild))".
std::string Shape(const TiXmlElement* element)
{
    // Recursion gives the element's name, "#id" when it has an id attribute, and its child
    // elements in parentheses, comma-separated; text and comments never appear.
    std::string shape = element->ValueStr();
    if (const char* id = element->Attribute("id"))
    {
        shape += std::string("#") + id;
    }
    if (const TiXmlElement* child = element->FirstChildElement())
    {
        shape += '(';
        for (; child; child = child->NextSiblingElement())
        {
            shape += Shape(child);
            if (child->NextSiblingElement())
            {
                shape += ',';
            }
        }
        shape += ')';
    }
    return shape;
}

class LoadXmlDocumentTest : public testing::Test
{
protected:
    LoadXmlDocumentTest()
        : mLocator(new FileLocator)
    {
        mLocator->AddSearchPath((mDirectory.Path().string() + "/").c_str(), false, false);
    }

    void Write(const std::string& name, const std::string& text)
    {
        TestSupport::WriteFile(mDirectory / name, text);
    }

    // The shape of the loaded document, or "<null>".
    std::string Load(const char* name, Wm3::Application* configuration)
    {
        // The caller owns the returned document; a null result means the load failed.
        std::unique_ptr<TiXmlDocument> document(Wm3::LoadXmlDocument(name, mLocator, configuration));
        return document ? Shape(document->RootElement()) : "<null>";
    }

    TempDir mDirectory;
    SmartPointer<FileLocator> mLocator;
    RecordingApplication mApplication;
};

}

TEST_F(LoadXmlDocumentTest, SplicesIncludeChainsInPlace)
{
    Write("a.xml", "<config><x id='1'/><include src='b.xml'/><y/></config>");
    Write("b.xml", "<config><!-- not copied -->text<b1/><b2><include src='sub/c.xml'/></b2></config>");
    Write("sub/c.xml", "<b2><c id='1'/><c id='2'/></b2>");
    LogCapture capture;

    // b.xml's elements b1 and b2 take the include's place between x and y, c.xml fills b2 because
    // its root is also b2, and the application hears each spliced file's name in order.
    EXPECT_EQ(Load("a.xml", &mApplication), "config(x#1,b1,b2(c#1,c#2),y)");
    EXPECT_THAT(mApplication.mIncludedFiles, ElementsAre("b.xml", "sub/c.xml"));
    EXPECT_THAT(capture.Messages(), IsEmpty());
}

TEST_F(LoadXmlDocumentTest, IncludeConditionsCompareSettingsIgnoringCase)
{
    Write("b.xml", "<config><b/></config>");
    Write("c.xml", "<inner><c/></inner>");
    mApplication.SetSetting("Edition", "pro");
    mApplication.SetSetting("lang", "DE");
    struct Case
    {
        const char* mAttributes;
        const char* mShape;
        int mSettingsAsked;
    };
    // Trace of the last case: src, lang and edition make three asks, edition mismatches so the
    // include stays with its children, and the inner include, whose parent "inner" matches c.xml's
    // root, asks once more: four. An absent setting, like platform, does not block the splice.
    const Case cases[] = {
        {"edition='Pro'", "config(b)", 2},
        {"lang='de' edition='PRO'", "config(b)", 3},
        {"platform='linux'", "config(b)", 2},
        // Skipped: the include stays and its own children are walked, where the
        // inner include asks once more.
        {"edition='lite'", "config(include(inner(c)))", 3},
        {"edition='lite' lang='de'", "config(include(inner(c)))", 3},
        {"lang='de' edition='lite'", "config(include(inner(c)))", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttributes);
        Write("a.xml", std::string("<config><include src='b.xml' ") + c.mAttributes
                + "><inner><include src='c.xml'/></inner></include></config>");
        // The counter is shared across cases, so it is reset before each load.
        mApplication.mSettingsAsked = 0;
        EXPECT_EQ(Load("a.xml", &mApplication), c.mShape);
        // Once per attribute up to the first difference, "src" included.
        EXPECT_EQ(mApplication.mSettingsAsked, c.mSettingsAsked);
    }
}

TEST_F(LoadXmlDocumentTest, FailedIncludesStayInPlaceWithOneLineEach)
{
    Write("other.xml", "<other><o/></other>");
    Write("empty.xml", "<config>only text</config>");
    Write("a.xml", "<config><include src='missing.xml'/><include src='other.xml'/><include src='empty.xml'/><z/>"
                   "</config>");
    LogCapture capture;

    // missing.xml cannot be loaded, other.xml has a root other than config, and empty.xml loads
    // but holds no elements, so all three includes stay; only the first two log.
    EXPECT_EQ(Load("a.xml", &mApplication), "config(include,include,include,z)");
    EXPECT_THAT(capture.Messages(),
        ElementsAre("|could not load 'missing.xml'",
            "|could not load 'other.xml': names don't match, root nodename is 'other', parent nodename of "
            "include-tag is 'config'"));
}

TEST_F(LoadXmlDocumentTest, IncludeWithoutSourceStopsItsSiblings)
{
    Write("b.xml", "<config><b/></config>");
    Write("d.xml", "<deep><d/></deep>");
    Write("a.xml", "<config><deep><include src='d.xml'/></deep><include/><include src='b.xml'/>"
                   "<deep><include src='d.xml'/></deep></config>");
    LogCapture capture;

    // The first deep's include is spliced; after the include without src, neither the next include
    // nor the one in the last deep is processed, and only one line is logged.
    EXPECT_EQ(Load("a.xml", &mApplication), "config(deep(d),include,include,deep(include))");
    EXPECT_THAT(capture.Messages(), ElementsAre("|could not load included file, 'src' attribute not found"));
}

TEST_F(LoadXmlDocumentTest, ParseErrorsAreReportedWithLineAndColumn)
{
    Write("bad.xml", "<config>\n  <a></b>\n</config>");
    LogCapture capture;

    // A parse error logs TinyXML's position and message; a missing top file returns null without a
    // line.
    EXPECT_EQ(Load("bad.xml", &mApplication), "<null>");
    EXPECT_EQ(Load("missing.xml", &mApplication), "<null>");
    EXPECT_THAT(capture.Messages(), ElementsAre("|could not load 'bad.xml', at line 2, col 6: Error reading end tag."));
}

TEST_F(LoadXmlDocumentTest, FileIncludingItselfFailsWithOneLine)
{
    // The self-reference is caught whatever the case of the name, and each attempt logs its own
    // line.
    Write("a.xml", "<config><a/><include src='A.XML'/><include src='a.xml'/></config>");
    LogCapture capture;

    EXPECT_EQ(Load("a.xml", &mApplication), "config(a,include,include)");
    EXPECT_THAT(capture.Messages(),
        ElementsAre("|could not load 'A.XML': included recursively", "|could not load 'a.xml': included recursively"));
}

TEST_F(LoadXmlDocumentTest, IncludeChainsAreCutAtTheDepthLimit)
{
    const int files = 20;
    for (int i = 0; i < files; ++i)
    {
        Write("f" + std::to_string(i) + ".xml",
            "<config><e id='" + std::to_string(i) + "'/><include src='f" + std::to_string(i + 1) + ".xml'/></config>");
    }
    LogCapture capture;

    std::unique_ptr<TiXmlDocument> document(Wm3::LoadXmlDocument("f0.xml", mLocator, &mApplication));
    ASSERT_NE(document, nullptr);
    int elements = 0;
    for (const TiXmlElement* e = document->RootElement()->FirstChildElement("e"); e; e = e->NextSiblingElement("e"))
    {
        ++elements;
    }
    // f0 is the top file and f1 to f16 are spliced, sixteen levels, so e elements 0 to 16 make 17;
    // the include for f17 is refused.
    EXPECT_EQ(elements, 17);
    EXPECT_THAT(capture.Messages(), ElementsAre("|could not load 'f17.xml': includes nested deeper than 16 levels"));
}

TEST_F(LoadXmlDocumentTest, WithoutAnApplicationIncludesAreSplicedUnconditionally)
{
    Write("b.xml", "<config><b/></config>");
    Write("a.xml", "<config><include src='b.xml' edition='lite'/></config>");
    LogCapture capture;

    // Without an application no condition is checked, so edition='lite' does not stop the splice.
    EXPECT_EQ(Load("a.xml", nullptr), "config(b)");
    EXPECT_THAT(capture.Messages(), IsEmpty());
}

TEST_F(LoadXmlDocumentTest, DefaultsToTheSystemsLocatorAndApplication)
{
    Write("b.xml", "<config><b/></config>");
    Write("a.xml", "<config><include src='b.xml' edition='lite'/></config>");
    LogCapture capture;
    // With no arguments the system's locator and application are used; no system has been
    // initialized yet, so the load fails.
    std::unique_ptr<TiXmlDocument> document(Wm3::LoadXmlDocument("a.xml"));
    EXPECT_EQ(document, nullptr);
    EXPECT_THAT(capture.Messages(), ElementsAre("|could not load 'a.xml': no search path"));

    mApplication.SetSetting("edition", "pro");
    Wm3::CommandLine commandLine("prog -installation 0123456789abcdefABCDEF0123456789");
    TestSupport::StubSystem system;
    // Once the system holds the locator and the application, the default call finds a.xml, and the
    // setting edition=pro does not match 'lite', so the include stays.
    ASSERT_TRUE(system.Initialize(mLocator, &commandLine, nullptr, nullptr, &mApplication));
    document.reset(Wm3::LoadXmlDocument("a.xml"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Shape(document->RootElement()), "config(include)");
}

TEST_F(LoadXmlDocumentTest, ReadsScrambledFilesThroughScrambledEntries)
{
    std::string text = "<ddsconfig><dds path='a.png' recursive='true'/></ddsconfig>";
    // ScrambleFileData scrambles the text in place under the name "jobs.xml"; requesting
    // "Jobs.xml" still yields the same key.
    Wm3::ScrambleFileData("jobs.xml", text.data(), static_cast<int>(text.size()));
    Write("installed/jobs.xml", text);
    // The scrambled path comes after the plain root, which holds no jobs.xml of its own, so the
    // file is found there.
    mLocator->AddSearchPath((mDirectory.Path().string() + "/installed/").c_str(), true, true);

    EXPECT_EQ(Load("Jobs.xml", nullptr), "ddsconfig(dds)");
}
