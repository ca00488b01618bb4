// IMG, MAP and AREA elements: attributes and their clamps, the built-in
// style, the picture's request and arrival, the map found by the usemap name
// (and lost safely when the MAP goes), area shapes and their hit tests, and
// the links followed by a click on a picture or an area.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/element_visitor.h"
#include "document/html_body_element.h"
#include "document/html_elements.h"
#include "layout/cached_image.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "tests/document/document_fixture.h"
#include "url/url.h"

namespace {

// Addresses passed to the page load factory, in call order. A global, because the factories are
// plain functions with no test object to write to; SetUp empties it.
std::vector<std::string> g_loads;

// The string from ToNewString belongs to the caller and goes back through Url::FreeString once it
// has been copied. Returning null means no job exists, so the document under test stays in place
// after a link is followed.
LoadJob* RecordPageLoad(HTMLDocument*, const Url* url, int32_t, int32_t, int32_t, int) {
  char16_t* text = url->ToNewString();
  g_loads.push_back(Narrow(text));
  Url::FreeString(text);
  return nullptr;
}

// Keys of the requested pictures, in call order. They are the resolved addresses, with the scheme
// in capitals, as the tests below expect.
std::vector<std::string> g_image_requests;

// No job is made: the test hands the picture over itself.
LoadJob* RecordImageLoad(const Url*, const char16_t* key, HTMLDocument*, Browser*) {
  g_image_requests.push_back(Narrow(key));
  return nullptr;
}
constexpr DocumentJobFactories kRecordingJobs = {RecordPageLoad, RecordImageLoad};

// The document's cache is a real ImageCache.
const DocumentImageOperations kCacheOperations = {
    [](uint32_t budget, uint32_t keep) { return new ImageCache(budget, keep); },
    [](ImageCache* cache) { delete cache; },
    [](ImageCache* cache, uint32_t bytes) { return cache->Purge(bytes); },
    [](ImageCache* cache, const char16_t* key) { return cache->Find(key); },
    [](ImageCache* cache, CachedImage* image) { return cache->Insert(image); },
    [](CachedImage* image) {
      // Tolerates null, as does the address lookup below.
      if (image) image->Release();
    },
    [](CachedImage* image) { return image ? image->GetUrl() : nullptr; },
};

// A picture that counts its deletion.
class TestPicture : public CachedImage {
 public:
  // The address is spelled like the key that the page makes from src=a.gif, so the cache can match
  // the two. A new picture starts with one reference, which belongs to the test.
  TestPicture(int* deleted) : CachedImage(u"HTTP://www.example.com/dir/a.gif", 1), deleted_(deleted) {}
  ~TestPicture() override { ++*deleted_; }
  uint32_t GetByteSize() const override { return 0; }

 private:
  int* deleted_;
};

// Keeps the history entries and the current status text. "(none)" stands for a cleared status
// line, so it can be told from one set to empty text.
class StatusBrowser : public RecordingBrowser {
 public:
  void PushHistory(const char16_t* url, int32_t, int32_t, HTMLDocument*) override { history.push_back(Narrow(url)); }
  void SetTransientStatus(const char16_t* text, int32_t) override { status = Narrow(text); }
  void ClearTransientStatus(int32_t) override { status = "(none)"; }
  std::vector<std::string> history;
  std::string status = "(none)";
};

// A form that records the submit events posted to it.
class RecordingForm : public HTMLFormElement {
 public:
  RecordingForm(const HtmlToken* tag, HTMLDocument* document) : HTMLFormElement(tag, document) {}
  // Answers the submit event itself instead of passing it to the base form, so nothing is really
  // sent. Other events are reported as not handled.
  int DefaultEventAction(EngineEvent* event) override {
    if (event->type == kEventSubmit) {
      submits.push_back({event->x, event->y});
      return kEventHandled;
    }
    return kEventNotHandled;
  }
  // The x and y of each submit event, which for an image button carry the click position.
  std::vector<std::pair<intptr_t, intptr_t>> submits;
};

// Gives each test a fresh document at a fixed address, with loads and picture requests recorded
// instead of carried out.
class ImagesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Both tables are installed before the document is created, so that it works with the
    // recorders and the real cache from its first step.
    SetDocumentJobFactories(&kRecordingJobs);
    SetDocumentImageOperations(&kCacheOperations);
    g_loads.clear();
    g_image_requests.clear();
    document_.reset(new HTMLDocument(&browser_));
    browser_.top = document_.get();
    Url address(u"http://www.example.com/dir/page.html", nullptr);
    document_->SetURL(&address);
  }
  void TearDown() override {
    // The document goes while the cache operations are still installed, since its cache is deleted
    // through them. Only then are the default tables put back, so that later tests do not run with
    // these recorders.
    document_.reset();
    SetDocumentImageOperations(&kNoDocumentImages);
    SetDocumentJobFactories(&kNoDocumentJobFactories);
    EngineTest::TearDown();
  }

  // An element of the tag, its attributes applied as the tree builder does,
  // appended to `parent` (the BODY by default).
  template <class T>
  T* Make(const std::string& html, HTMLElement* parent = nullptr) {
    return MakeParsedElement<T>(html, document_.get(), parent);
  }
  HTMLImageElement* Img(const std::string& html, HTMLElement* parent = nullptr) {
    return Make<HTMLImageElement>(html, parent);
  }
  // An empty shape leaves the attribute out altogether, so the number of coordinates decides the
  // shape. The shape is written without quotes and so must not contain blanks.
  HTMLAreaElement* Area(const std::string& coords, const std::string& shape = "") {
    std::string html = "<area coords=\"" + coords + "\"";
    if (!shape.empty()) html += " shape=" + shape;
    return Make<HTMLAreaElement>(html + ">");
  }
  // Calls the element's default action directly, with no dispatch through the tree. For key events
  // x carries the key code: 13 is Enter.
  int Send(HTMLElement* element, int32_t type, intptr_t x = 0, intptr_t y = 0) {
    EngineEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    return element->DefaultEventAction(&event);
  }
  // The built-in value of a property: "none" without one, "inherit", else
  // its words.
  std::string Default(HTMLElement* element, int32_t property) {
    CssValue value{};
    int answer = element->GetDefaultStyle(property, &value);
    // A negative answer means the element has no built-in value, 1 means the property inherits,
    // and otherwise the value has been filled in.
    if (answer < 0) return "none";
    if (answer == 1) return "inherit";
    // These properties hold a keyword number in their first word; the remaining ones are read as
    // lengths.
    if (property == kCssFloat || property == kCssVerticalAlign || property == kCssOutlineStyle) {
      return "keyword " + std::to_string(value.words[0]);
    }
    CssLength length = CssValueLength(value);
    if (length.unit == kCssUnitAuto) return "auto";
    // Prints the integer part alone, and labels every unit other than auto and percent as px.
    return std::to_string(length.integer) + (length.unit == kCssUnitPercent ? "%" : "px");
  }

  StatusBrowser browser_;
  std::unique_ptr<HTMLDocument> document_;
};

TEST_F(ImagesTest, SpacesAreClampedAndGiveMarginsOnlyWhenGiven) {
  struct Case {
    const char* html;
    const char* margin_left;
    const char* margin_top;
  };
  // Whether the attribute is present decides if there is a margin, not its value: hspace=-3 and
  // hspace=x both give 0px, while a missing one gives none. Values are held between 0 and 32767.
  const Case cases[] = {
      {"<img>", "none", "none"},
      {"<img hspace=-3>", "0px", "none"},
      {"<img hspace=7 vspace=4>", "7px", "4px"},
      {"<img vspace=40000>", "none", "32767px"},
      {"<img hspace=x>", "0px", "none"},
  };
  for (const Case& c : cases) {
    HTMLImageElement* image = Img(c.html);
    EXPECT_EQ(Default(image, kCssMarginLeft), c.margin_left) << c.html;
    // One hspace serves both left and right, and one vspace both top and bottom.
    EXPECT_EQ(Default(image, kCssMarginRight), c.margin_left) << c.html;
    EXPECT_EQ(Default(image, kCssMarginTop), c.margin_top) << c.html;
    EXPECT_EQ(Default(image, kCssMarginBottom), c.margin_top) << c.html;
  }
  EXPECT_EQ(Img("<img hspace=-3>")->GetHspace(), 0);
  EXPECT_EQ(Img("<img vspace=99999>")->GetVspace(), 32767);
}

TEST_F(ImagesTest, SizesAlignmentAndOutlineComeFromTheAttributes) {
  HTMLImageElement* image = Img("<img width=50 height=25%>");
  EXPECT_EQ(Default(image, kCssWidth), "50px");
  EXPECT_EQ(Default(image, kCssHeight), "25%");
  EXPECT_EQ(Default(Img("<img>"), kCssWidth), "auto");
  // A relative length has no meaning as a picture size, so it falls back to auto like a missing
  // width.
  EXPECT_EQ(Default(Img("<img width=3*>"), kCssWidth), "auto");
  struct Case {
    const char* align;
    uint32_t floating;
    uint32_t vertical;
  };
  // Left and right make the picture float and leave the vertical alignment at the baseline; the
  // other words do the reverse. Letter case does not matter, and an unknown word acts like
  // baseline.
  const Case cases[] = {
      {"left", kCssFloatLeft, kCssVerticalAlignBaseline},
      {"right", kCssFloatRight, kCssVerticalAlignBaseline},
      {"absbottom", kCssFloatNone, kCssVerticalAlignBottom},
      {"bottom", kCssFloatNone, kCssVerticalAlignBottom},
      {"absmiddle", kCssFloatNone, kCssVerticalAlignMiddle},
      {"center", kCssFloatNone, kCssVerticalAlignMiddle},
      {"MIDDLE", kCssFloatNone, kCssVerticalAlignMiddle},
      {"textbottom", kCssFloatNone, kCssVerticalAlignTextBottom},
      {"texttop", kCssFloatNone, kCssVerticalAlignTextTop},
      {"top", kCssFloatNone, kCssVerticalAlignTop},
      {"baseline", kCssFloatNone, kCssVerticalAlignBaseline},
      {"sideways", kCssFloatNone, kCssVerticalAlignBaseline},
  };
  for (const Case& c : cases) {
    HTMLImageElement* aligned = Img(std::string("<img align=") + c.align + ">");
    EXPECT_EQ(Default(aligned, kCssFloat), "keyword " + std::to_string(c.floating)) << c.align;
    EXPECT_EQ(Default(aligned, kCssVerticalAlign), "keyword " + std::to_string(c.vertical)) << c.align;
  }
  // The outline inherits until the element gets focus, turns dotted while it has it, and inherits
  // again afterwards. The same element is asked each time, so the style must follow its current
  // state.
  EXPECT_EQ(Default(image, kCssOutlineStyle), "inherit");
  EXPECT_EQ(Default(image, kCssOutlineColor), "inherit");
  EXPECT_EQ(Default(image, kCssOutlineWidth), "inherit");
  Send(image, kEventFocus);
  EXPECT_EQ(Default(image, kCssOutlineStyle), "keyword " + std::to_string(kCssBorderStyleDotted));
  Send(image, kEventUnfocus);
  EXPECT_EQ(Default(image, kCssOutlineStyle), "inherit");
}

TEST_F(ImagesTest, OnlyAnImageButtonIsATabStop) {
  // The same class serves IMG and INPUT type=image. -1 means no tab stop, so tabindex is ignored
  // on a plain picture, while on the button it counts up to 32767.
  EXPECT_EQ(Img("<img tabindex=3>")->GetTabIndex(), -1);
  EXPECT_EQ(Make<HTMLImageElement>("<input type=image tabindex=3>")->GetTabIndex(), 3);
  EXPECT_EQ(Make<HTMLImageElement>("<input type=image tabindex=99999>")->GetTabIndex(), 32767);
  EXPECT_EQ(Make<HTMLImageElement>("<input type=image style=\"display:none\">")->GetTabIndex(), -1);
}

TEST_F(ImagesTest, TheSourceIsRequestedOnceAndTheArrivedPictureIsHeld) {
  HTMLImageElement* image = Img("<img src=a.gif>");
  ASSERT_EQ(g_image_requests, (std::vector<std::string>{"HTTP://www.example.com/dir/a.gif"}));
  // The same address in other letters asks for nothing new.
  image->SetSrc(u"A.GIF");
  // Setting src and finishing the element is what leads to a request. The addresses are compared
  // without regard to letter case, so there is still one request, yet GetSrc returns the new
  // spelling.
  image->FinishElement();
  EXPECT_EQ(g_image_requests.size(), 1u);
  EXPECT_EQ(Narrow(image->GetSrc()), "A.GIF");
  image->SetSrc(u"b.gif");
  image->FinishElement();
  EXPECT_EQ(g_image_requests.size(), 2u);

  int deleted = 0;
  auto* first = new TestPicture(&deleted);
  auto* second = new TestPicture(&deleted);
  const ControlNotice ready = {kNoticeResource, kResourceImageReady};
  // Set by hand, as the recorder starts no job, so that Notify can be seen to clear it.
  image->SetFlags(HTMLImageElement::kFlagRequestInFlight);
  image->Notify(first, &ready);
  EXPECT_EQ(image->GetImage(), first);
  // One reference is the test's own and the other is held by the image element.
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_FALSE(image->GetFlags() & HTMLImageElement::kFlagRequestInFlight);
  // Another kind of notice installs nothing.
  const ControlNotice other = {kNoticeResource, 1};
  image->Notify(second, &other);
  EXPECT_EQ(image->GetImage(), first);
  image->Notify(second, &ready);
  EXPECT_EQ(image->GetImage(), second);
  // Taking the second picture releases the first, which leaves the test's reference as the last
  // one; dropping it deletes the picture.
  EXPECT_EQ(first->GetRefCount(), 1);
  first->Release();
  EXPECT_EQ(deleted, 1);
  second->Release();
  // The element is taken out of the BODY before it is deleted, so the tree keeps no pointer to it.
  // The test has already given up its reference to the second picture, so the element's destructor
  // drops the last one.
  document_->GetBody()->RemoveChild(image);
  delete image;
  EXPECT_EQ(deleted, 2);
}

TEST_F(ImagesTest, AnImageAlreadyCachedArrivesAtOnce) {
  int deleted = 0;
  auto* picture = new TestPicture(&deleted);
  // Marked as decoded before it is handed over, so the cache holds a finished picture.
  picture->SetStatus(kImageDecoded);
  const ControlNotice ready = {kNoticeResource, kResourceImageReady};
  document_->OnResourceLoaded(picture, &ready);
  // The test can let go here because the document's cache now holds its own reference.
  picture->Release();
  // A.GIF finds the picture stored under a.gif, so the element has it straight away, with no
  // request made and no request flag set.
  HTMLImageElement* image = Img("<img src=A.GIF>");
  EXPECT_EQ(image->GetImage(), picture);
  EXPECT_TRUE(g_image_requests.empty());
  EXPECT_FALSE(image->GetFlags() & HTMLImageElement::kFlagRequestInFlight);
}

TEST_F(ImagesTest, UsemapFindsTheMapByNameWithOrWithoutHashAndLeadingBlanks) {
  HTMLMapElement* map = Make<HTMLMapElement>("<map name=m1>");
  // A second map makes sure the choice is made by name.
  Make<HTMLMapElement>("<map name=m2>");
  for (const char* usemap : {"#m1", " m1", "  #m1", "m1"}) {
    HTMLImageElement* image = Img(std::string("<img usemap=\"") + usemap + "\">");
    EXPECT_EQ(Narrow(image->GetUseMap()), "m1") << usemap;
    EXPECT_EQ(image->GetMap(), map) << usemap;
  }
  EXPECT_EQ(Img("<img usemap=#nothing>")->GetMap(), nullptr);
  EXPECT_EQ(Img("<img>")->GetMap(), nullptr);
  HTMLImageElement* image = Img("<img usemap=#m1>");
  // The first lookup matters: it gives the element a map to remember, so the next lines show that
  // a new usemap name replaces it.
  ASSERT_EQ(image->GetMap(), map);
  image->SetUseMap(u"m2");
  EXPECT_EQ(Narrow(image->GetMap()->GetName()), "m2");
}

TEST_F(ImagesTest, AMapThatGoesIsNeverReadAgainAndAnotherOfTheNameIsFound) {
  HTMLImageElement* image = Img("<img usemap=#m>");
  EXPECT_EQ(image->GetMap(), nullptr);  // the MAP comes later in the page
  HTMLMapElement* map = Make<HTMLMapElement>("<map name=m>");
  // The earlier failed lookup must not stick, since a picture may stand before its MAP in the
  // page.
  ASSERT_EQ(image->GetMap(), map);
  document_->GetBody()->RemoveChild(map);
  delete map;
  // The element had already found this map, so a pointer kept without notice of the deletion would
  // now lead to freed memory. The answer has to be null instead.
  EXPECT_EQ(image->GetMap(), nullptr);
  HTMLMapElement* again = Make<HTMLMapElement>("<map name=m>");
  EXPECT_EQ(image->GetMap(), again);
}

TEST_F(ImagesTest, AreaShapesComeFromTheAttributeOrTheCoordinateCount) {
  struct Case {
    const char* coords;
    const char* shape;
    int32_t expected;
  };
  // Without a shape attribute, 4 numbers mean a rect, 3 a circle and 6 a poly, while 5 give -1. A
  // given shape wins even if the count does not fit it, and an unknown word gives -1 rather than
  // falling back to the count.
  const Case cases[] = {
      {"1,2,3,4", "", kAreaShapeRect},       {"1,2,3", "", kAreaShapeCircle},
      {"1,2,3,4,5,6", "", kAreaShapePoly},   {"1,2,3,4,5", "", -1},
      {"1,2,3", "rect", kAreaShapeRect},     {"1,2,3,4", "CIRCLE", kAreaShapeCircle},
      {"1,2,3,4", "poly", kAreaShapePoly},   {"1,2,3,4", "square", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Area(c.coords, c.shape)->GetShape(), c.expected) << c.coords << " " << c.shape;
  }
  // A shape given after the coordinates replaces the one they implied.
  EXPECT_EQ(Make<HTMLAreaElement>("<area coords=1,2,3 shape=rect>")->GetShape(), kAreaShapeRect);
  EXPECT_EQ(Area("1,2,3")->GetCoordinateCount(), 3u);
}

TEST_F(ImagesTest, AreaHitTests) {
  struct Case {
    const char* coords;
    const char* shape;
    int32_t x;
    int32_t y;
    int hit;
  };
  // At (57,57) the circle of radius 10 is hit, as 49 + 49 = 98 is within 100; at (58,58) 64 + 64 =
  // 128 is not. For radius 50000 both sides reach 2,500,000,000, beyond a signed 32-bit integer.
  // The poly point (19,19) lies outside the triangle itself but inside its box from 0 to 20.
  const Case cases[] = {
      // A rect includes all four edges.
      {"10,20,30,40", "", 10, 20, 1},
      {"10,20,30,40", "", 30, 40, 1},
      {"10,20,30,40", "", 10, 40, 1},
      {"10,20,30,40", "", 9, 30, 0},
      {"10,20,30,40", "", 31, 30, 0},
      {"10,20,30,40", "", 20, 19, 0},
      {"10,20,30,40", "", 20, 41, 0},
      // A circle: the distance from the centre up to the radius.
      {"50,50,10", "", 60, 50, 1},
      {"50,50,10", "", 57, 57, 1},
      {"50,50,10", "", 58, 58, 0},
      {"50,50,10", "", 61, 50, 0},
      {"50,50,10", "circle", 50, 50, 1},
      // Squares of large radii and distances need 64 bits.
      {"0,0,50000", "", 30000, 40000, 1},
      {"0,0,50000", "", 30000, 40001, 0},
      {"100000000,100000000,200000000", "", -2000000000, 100000000, 0},
      {"0,0,200000000", "", 2000000000, 2000000000, 0},
      // A poly hits anywhere in the bounding box of its vertices.
      {"0,0,20,0,10,20", "", 19, 19, 1},
      {"0,0,20,0,10,20", "", 0, 20, 1},
      {"0,0,20,0,10,20", "", 21, 10, 0},
      {"0,0,20,0,10,20", "", 10, -1, 0},
      // Wrong counts never hit.
      {"0,0,20,0,10", "", 5, 5, 0},
      {"0,0,20,0,10", "poly", 5, 5, 0},
      {"0,0,5", "rect", 1, 1, 0},
      {"0,0,5,5", "circle", 1, 1, 0},
      {"0,0,5,5", "square", 1, 1, 0},
      {"", "rect", 0, 0, 0},
      // A percentage counts as pixels.
      {"0,0,50%,50%", "", 50, 50, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Area(c.coords, c.shape)->HitTest(c.x, c.y), c.hit)
        << c.coords << " " << c.shape << " at " << c.x << "," << c.y;
  }
  // With neither coordinates nor a shape there is nothing to hit, not even at the origin.
  EXPECT_EQ(Make<HTMLAreaElement>("<area>")->HitTest(0, 0), 0);
}

TEST_F(ImagesTest, IsMapAddressesAddTheClickPositionToTheLink) {
  // Returns a new string that the caller frees with FreeWideString. Negative positions keep their
  // sign.
  char16_t* built = HTMLImageElement::BuildIsMapUrl(u"map.cgi", 15, -7);
  EXPECT_EQ(Narrow(built), "map.cgi?15,-7");
  FreeWideString(built);

  struct Case {
    const char* image;
    int32_t type;
    intptr_t x;
    intptr_t y;
    const char* expected;
  };
  // The position is added only for ismap without usemap; with both, the plain link is followed.
  const Case cases[] = {
      {"<img ismap>", kEventClick, 15, 7, "http://www.example.com/dir/map.cgi?15,7"},
      {"<img>", kEventClick, 15, 7, "http://www.example.com/dir/map.cgi"},
      {"<img ismap usemap=#m>", kEventClick, 15, 7, "http://www.example.com/dir/map.cgi"},
      // Enter stands for a click at the corner, not at its key code.
      {"<img ismap>", kEventKeyDown, 13, 0, "http://www.example.com/dir/map.cgi?0,0"},
  };
  for (const Case& c : cases) {
    g_loads.clear();
    browser_.history.clear();
    // The link is the picture's parent, and that is where the click finds its address.
    auto* link = Make<HTMLAnchorElement>("<a href=map.cgi>");
    HTMLImageElement* image = Img(c.image, link);
    // Following a link answers kEventElementGone rather than kEventHandled, telling the caller not
    // to count on the element afterwards.
    EXPECT_EQ(Send(image, c.type, c.x, c.y), kEventElementGone) << c.image;
    EXPECT_EQ(g_loads, (std::vector<std::string>{c.expected})) << c.image;
    EXPECT_EQ(browser_.history.size(), 1u);
  }
  // The status line shows where a click would go.
  auto* link = Make<HTMLAnchorElement>("<a href=map.cgi>");
  HTMLImageElement* image = Img("<img ismap>", link);
  // The status line shows the href as written plus the position, whereas the load above receives
  // the full address.
  Send(image, kEventPointerMove, 3, 4);
  EXPECT_EQ(browser_.status, "map.cgi?3,4");
  Send(image, kEventPointerOut);
  EXPECT_EQ(browser_.status, "(none)");
}

TEST_F(ImagesTest, AnImageWithoutALinkSubmitsItsFormOrDoesNothing) {
  HTMLImageElement* lone = Img("<img>");
  // With neither a link around it nor a form there is nothing to do, so the event is left to
  // others.
  EXPECT_EQ(Send(lone, kEventClick, 1, 1), kEventNotHandled);
  EXPECT_EQ(Send(lone, kEventKeyPress, 'x'), kEventNotHandled);
  ParsedTag tag("<form>");
  // Built directly from the parsed tag, so that the recording subclass is the form in the tree.
  auto* form = new RecordingForm(&tag.token, document_.get());
  document_->GetBody()->AppendChild(form);
  HTMLImageElement* button = Make<HTMLImageElement>("<input type=image>", form);
  button->SetForm(form);
  // The button is both a child of the form and set to it, yet it is listed once.
  EXPECT_EQ(form->GetControlCount(), 1);
  // The click turns into a submit event that carries the same position, and no page load is
  // started.
  EXPECT_EQ(Send(button, kEventClick, 9, 4), kEventHandled);
  ASSERT_EQ(form->submits.size(), 1u);
  EXPECT_EQ(form->submits[0], std::make_pair(intptr_t{9}, intptr_t{4}));
  EXPECT_TRUE(g_loads.empty());
}

TEST_F(ImagesTest, AreasFollowTheirLinksIntoTheirTargets) {
  auto* area = Make<HTMLAreaElement>("<area href=a.html coords=0,0,5,5>");
  EXPECT_EQ(Send(area, kEventClick), kEventElementGone);
  EXPECT_EQ(g_loads, (std::vector<std::string>{"http://www.example.com/dir/a.html"}));
  EXPECT_EQ(browser_.history.size(), 1u);
  g_loads.clear();
  // Enter follows the link just as a click does; other keys are left unhandled.
  EXPECT_EQ(Send(area, kEventKeyPress, 13), kEventElementGone);
  EXPECT_EQ(g_loads.size(), 1u);
  g_loads.clear();
  EXPECT_EQ(Send(area, kEventKeyPress, 'x'), kEventNotHandled);
  browser_.history.clear();
  auto* script = Make<HTMLAreaElement>("<area href=\"javascript:void(0)\">");
  Send(script, kEventClick);
  // A javascript: link must not add a history entry.
  EXPECT_TRUE(browser_.history.empty());
  EXPECT_EQ(Send(Make<HTMLAreaElement>("<area nohref>"), kEventClick), kEventNotHandled);
  EXPECT_EQ(Narrow(Make<HTMLAreaElement>("<area target=_top>")->GetTarget()), "_top");

  // Focus and pointer movement both show the href as written in the status line, and losing either
  // clears it. Focus also sets kFlagFocused, which unfocus takes away.
  EXPECT_EQ(Send(area, kEventFocus), kEventHandled);
  EXPECT_EQ(browser_.status, "a.html");
  EXPECT_TRUE(area->GetFlags() & kFlagFocused);
  EXPECT_EQ(Send(area, kEventUnfocus), kEventHandled);
  EXPECT_EQ(browser_.status, "(none)");
  EXPECT_FALSE(area->GetFlags() & kFlagFocused);
  EXPECT_EQ(Send(area, kEventPointerMove), kEventHandled);
  EXPECT_EQ(browser_.status, "a.html");
  EXPECT_EQ(Send(area, kEventPointerOut), kEventHandled);
  // The status text is set on movement, so the pointer's arrival alone is not handled.
  EXPECT_EQ(Send(area, kEventPointerOver), kEventNotHandled);
}

TEST_F(ImagesTest, ElementTypes) {
  // The numbers are written out instead of named, so a change to an element's type number fails
  // here.
  EXPECT_EQ(Img("<img>")->GetElementType(), 32);
  EXPECT_EQ(Make<HTMLMapElement>("<map>")->GetElementType(), 42);
  EXPECT_EQ(Make<HTMLAreaElement>("<area>")->GetElementType(), 2);
}

}  // namespace
