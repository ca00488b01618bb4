// The image box: its size table (with the spaces, percentages, and pictures
// that are missing or of no size), drawing read back from a headless port,
// hit tests and events through an image map, and the lifetimes of area
// boxes when the MAP, an AREA or the picture's element goes first.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/html_body_element.h"
#include "document/html_elements.h"
#include "layout/cached_image.h"
#include "layout/css_properties.h"
#include "layout/display_manager.h"
#include "layout/image_box.h"
#include "layout/render_context.h"
#include "platform/timer_manager.h"
#include "port/clock.h"
#include "tests/document/document_fixture.h"
#include "tests/platform/headless_port.h"
#include "url/url.h"

namespace {

// The addresses of the page loads asked for, in order; SetUp empties it for each test.
std::vector<std::string> g_loads;

// Notes the address and starts nothing: the caller gets a null job. The string from ToNewString
// belongs to this function and goes back through Url::FreeString once the narrow copy is stored.
LoadJob* RecordPageLoad(HTMLDocument*, const Url* url, int32_t, int32_t, int32_t, int) {
  char16_t* text = url->ToNewString();
  g_loads.push_back(Narrow(text));
  Url::FreeString(text);
  return nullptr;
}
constexpr DocumentJobFactories kRecordingJobs = {RecordPageLoad, nullptr};

// A still picture of a given size that fills what it is drawn into.
class FilledPicture : public CachedImage {
 public:
  // Marked as decoded at once, so a box draws it without any loading. A test that wants a broken
  // picture changes the status afterwards.
  FilledPicture(int32_t width, int32_t height, uint32_t colour = 0xFF0000)
      : CachedImage(u"HTTP://x/p.png", 1), width_(width), height_(height), colour_(colour) {
    SetStatus(kImageDecoded);
  }
  uint32_t GetByteSize() const override { return 0; }
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  // Keeps the rectangle it was given, then fills it with the one colour. The state passes through
  // untouched, so a still picture never gets an animation.
  AnimationState* Draw(AnimationState* state, const Rect& rect, RenderContext* context) override {
    drawn.push_back(rect);
    uint32_t device = context->SetColour(colour_);
    context->DrawRect(rect, device, device, 1);
    return state;
  }
  // One rectangle for each draw, with right and bottom as the last pixels inside. Empty means that
  // the box never drew the picture.
  std::vector<Rect> drawn;

 private:
  int32_t width_;
  int32_t height_;
  uint32_t colour_;
};

// Records the type of each element whose handler sees a click, in order.
std::vector<std::string> g_seen;
// Answers that the event was not handled, so that it goes on to the next element and the whole
// route ends up in g_seen.
int RecordEvent(Browser*, HTMLDocument*, HTMLElement* element, EngineEvent* event, const char*) {
  if (event->type == kEventClick) g_seen.push_back(std::to_string(element->GetElementType()));
  return kEventNotHandled;
}

// An animation of `frames` frames shown once, one every 50 ms.
class CountingAnimation : public AnimationState {
 public:
  explicit CountingAnimation(int32_t frames) : frames_(frames) {}
  void Advance() override { ++frame; }
  int32_t TimeToNextFrame() override { return 50; }
  // Finished while the last frame is showing, not after it: with 3 frames this turns true at frame
  // 2, and no further step is due.
  int32_t IsFinished() override { return frame + 1 >= frames_ ? 1 : 0; }
  int32_t frame = 0;

 private:
  int32_t frames_;
};

// Makes its animation at the first draw and hands it back; the caller keeps the state, passes it
// in at the next draw and returns it through ReleaseAnimation. The frame number noted at each draw
// shows how far the timer has brought it.
class AnimatedPicture : public FilledPicture {
 public:
  AnimatedPicture(int32_t frames) : FilledPicture(10, 10), frames_(frames) {}
  AnimationState* Draw(AnimationState* state, const Rect& rect, RenderContext* context) override {
    FilledPicture::Draw(state, rect, context);
    if (!state) state = new CountingAnimation(frames_);
    // The cast holds because the states that reach this picture were made by the line above.
    drawn_frames.push_back(static_cast<CountingAnimation*>(state)->frame);
    return state;
  }
  void ReleaseAnimation(AnimationState* state) override { delete state; }
  std::vector<int32_t> drawn_frames;

 private:
  int32_t frames_;
};

// Gives the document a timer manager that the test holds too, so a test can count the timers and
// run those that are due by calling Dispatch itself.
class TimerBrowser : public RecordingBrowser {
 public:
  TimerManager* GetTimerManager() override { return &timers; }
  TimerManager timers;
};

// Sets up a document with a browser, an address and recorded page loads. Tests build elements from
// HTML with Make or Img and then question the box of the element.
class ImageBoxTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetDocumentJobFactories(&kRecordingJobs);
    g_loads.clear();
    g_seen.clear();
    document_.reset(new HTMLDocument(&browser_));
    browser_.top = document_.get();
    Url address(u"http://www.example.com/page.html", nullptr);
    document_->SetURL(&address);
  }
  void TearDown() override {
    // The document goes first, while the browser, its timers and the pictures that its boxes refer
    // to still exist.
    document_.reset();
    SetDocumentJobFactories(&kNoDocumentJobFactories);
    EngineTest::TearDown();
  }

  template <class T>
  T* Make(const std::string& html, HTMLElement* parent = nullptr) {
    return MakeParsedElement<T>(html, document_.get(), parent);
  }
  // An IMG showing the picture (null: none).
  HTMLImageElement* Img(const std::string& html, CachedImage* picture, HTMLElement* parent = nullptr) {
    HTMLImageElement* image = Make<HTMLImageElement>(html, parent);
    if (picture) {
      const ControlNotice ready = {kNoticeResource, kResourceImageReady};
      // The picture arrives by the notice that a finished load would send, so no loader is needed.
      // Without a picture no notice is sent and the box treats it as missing.
      image->Notify(picture, &ready);
    }
    return image;
  }
  static std::string Size(ImageBox* box) {
    return std::to_string(box->GetWidth()) + "x" + std::to_string(box->GetHeight());
  }
  // Unlinks before deleting, so the parent is not left with a pointer to a dead child. The element
  // needs a parent, and the caller's pointer is dead afterwards.
  void Remove(HTMLElement* element) {
    element->GetParent()->RemoveChild(element);
    delete element;
  }

  // Pictures live until the test's document has gone.
  FilledPicture& Picture(int32_t width, int32_t height, uint32_t colour = 0xFF0000) {
    // Each picture is allocated by itself, so a reference handed out earlier stays good when the
    // vector grows.
    pictures_.emplace_back(new FilledPicture(width, height, colour));
    return *pictures_.back();
  }

  AnimatedPicture& Animated(int32_t frames) {
    // The typed pointer is kept for the return value, since the vector knows it only as a
    // FilledPicture.
    auto* picture = new AnimatedPicture(frames);
    pictures_.emplace_back(picture);
    return *picture;
  }

  std::vector<std::unique_ptr<FilledPicture>> pictures_;
  TimerBrowser browser_;
  std::unique_ptr<HTMLDocument> document_;
};

// With one side given the other follows the 100 to 40 shape: width 50 gives 40 * 50 / 100 = 20.
// With both given the shape is ignored. The spaces are added last and on both sides, so hspace=3
// makes the width 106, and a negative space counts as 0.
TEST_F(ImageBoxTest, TheSizeTableKeepsThePictureProportionsAndAddsTheSpaces) {
  FilledPicture& picture = Picture(100, 40);
  struct Case {
    const char* html;
    const char* size;
  };
  const Case cases[] = {
      {"<img>", "100x40"},
      {"<img width=50>", "50x20"},
      {"<img height=20>", "50x20"},
      {"<img width=30 height=30>", "30x30"},
      {"<img width=50 vspace=2>", "50x24"},
      {"<img hspace=3 vspace=2>", "106x44"},
      {"<img hspace=-5>", "100x40"},
      {"<img style=\"width:25px\">", "25x10"},
  };
  for (const Case& c : cases) {
    ImageBox* box = Img(c.html, &picture)->GetImageBox(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Size(box), c.size) << c.html;
    EXPECT_EQ(box->GetType(), kDisplayImageBox);
    // A picture cannot be broken across lines, so its minimum width is its full width. Its
    // baseline is its bottom edge.
    EXPECT_EQ(box->GetMinWidth(), box->GetWidth()) << c.html;
    EXPECT_EQ(box->GetBaseline(), box->GetHeight()) << c.html;
  }
}

TEST_F(ImageBoxTest, APercentageWidthFollowsTheContainingWidthWithTheSpacesAround) {
  FilledPicture& picture = Picture(100, 40);
  ImageBox* box = Img("<img width=50% hspace=4 vspace=1>", &picture)->GetImageBox(1);
  // Until a containing width is known a percentage asks for no width at all.
  EXPECT_EQ(box->GetMinWidth(), 0);
  EXPECT_EQ(box->GetMaxWidth(), 0);
  box->SetContainingWidth(300, 200);
  // 50% of 200 is the picture's 100 x 40, the spaces go around it.
  EXPECT_EQ(Size(box), "108x42");
  // The percentage is of the second argument: half of 100 is 50, the height follows as 20, and the
  // spaces add 8 and 2. Half of 300 would have given 150.
  box->SetContainingWidth(300, 100);
  EXPECT_EQ(Size(box), "58x22");
  // A given height keeps its own.
  ImageBox* fixed = Img("<img width=50% height=7>", &picture)->GetImageBox(1);
  fixed->SetContainingWidth(200, 200);
  EXPECT_EQ(Size(fixed), "100x7");
}

// Scaling one side divides by the other side of the picture, which is 0 for two of these. The
// missing side then becomes 0. A missing picture counts as 1 by 1 instead, so width=50 gives a
// square of 50.
TEST_F(ImageBoxTest, MissingPicturesAndPicturesOfNoSizeNeverDivideByZero) {
  FilledPicture& empty = Picture(0, 0);
  FilledPicture& flat = Picture(30, 0);
  struct Case {
    const char* html;
    CachedImage* picture;
    const char* size;
  };
  const Case cases[] = {
      {"<img>", nullptr, "1x1"},
      {"<img width=50>", nullptr, "50x50"},
      {"<img width=50>", &empty, "50x0"},
      {"<img height=20>", &empty, "0x20"},
      {"<img height=20>", &flat, "0x20"},
      {"<img>", &empty, "0x0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Size(Img(c.html, c.picture)->GetImageBox(1)), c.size) << c.html;
  }
  ImageBox* box = Img("<img width=50%>", &empty)->GetImageBox(1);
  box->SetContainingWidth(100, 100);
  EXPECT_EQ(box->GetWidth(), 50);
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int32_t width = -1;
  EXPECT_EQ(box->GetIntrinsicWidth(&width, 30, 0), 1);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(box->LayoutContent(40, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  ImageBox* none = Img("<img>", nullptr)->GetImageBox(1);
  EXPECT_EQ(none->GetIntrinsicWidth(&width, 0, 1), 1);
  EXPECT_EQ(width, 1);
  // The missing picture's square shape turns 40 into 40, where the picture of no size gave 0.
  EXPECT_EQ(none->LayoutContent(40, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0), 40);
}

// Scaling to 30000 multiplies 30000 by 1000000, which is 3 * 10^10 and far above 2^31, before the
// division brings it back to 30000. Both directions are tried, through the attributes and through
// the layout calls.
TEST_F(ImageBoxTest, LargeSizesAreScaledIn64Bits) {
  // Products of a million-pixel side and a length pass 2^31.
  FilledPicture& huge = Picture(1000000, 1000000);
  EXPECT_EQ(Size(Img("<img width=30000>", &huge)->GetImageBox(1)), "30000x30000");
  EXPECT_EQ(Size(Img("<img height=30000>", &huge)->GetImageBox(1)), "30000x30000");
  ImageBox* box = Img("<img>", &huge)->GetImageBox(1);
  int32_t width = 0;
  box->GetIntrinsicWidth(&width, 30000, 0);
  EXPECT_EQ(width, 30000);
  EXPECT_EQ(box->LayoutContent(30000, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0), 30000);
}

// The box is made before any picture has come, so both notices have to reach a box that already
// exists and change its size as well as its picture.
TEST_F(ImageBoxTest, ANewPictureReplacesTheHeldOneAndResizesTheBox) {
  FilledPicture& small = Picture(10, 10);
  FilledPicture& big = Picture(30, 20);
  HTMLImageElement* image = Img("<img>", nullptr);
  ImageBox* box = image->GetImageBox(1);
  EXPECT_EQ(Size(box), "1x1");
  const ControlNotice ready = {kNoticeResource, kResourceImageReady};
  image->Notify(&small, &ready);
  EXPECT_EQ(box->GetImage(), &small);
  EXPECT_EQ(Size(box), "10x10");
  image->Notify(&big, &ready);
  EXPECT_EQ(box->GetImage(), &big);
  EXPECT_EQ(small.GetRefCount(), 1);  // neither the element nor the box holds it
  // One reference each for the test, the element and the box. Removing the element has to give
  // back the last two.
  EXPECT_EQ(big.GetRefCount(), 3);
  EXPECT_EQ(Size(box), "30x20");
  Remove(image);
  EXPECT_EQ(big.GetRefCount(), 1);
}

// Drawing, read back from a headless window.
class ImageBoxDrawTest : public ImageBoxTest {
 protected:
  void SetUp() override {
    ImageBoxTest::SetUp();
    ASSERT_NE(headless_.port, nullptr);
    // The test takes a reference of its own and gives it back in TearDown.
    context_ = new RenderContext(headless_.port);
    context_->AddRef();
  }
  void TearDown() override {
    // The context is finished before the base class deletes the document and its pictures.
    context_->Destroy();
    context_->Release();
    ImageBoxTest::TearDown();
  }
  // Starts from a white screen, so the pixels read afterwards come from this one draw. The clip is
  // opened to 240 by 268 pixels, since its right and bottom edges are inclusive, and nothing left
  // by an earlier draw can cut the box.
  void Draw(ImageBox* box, int32_t x, int32_t y) {
    headless_.window->screen().Fill(0xFFFFFF);
    Rect all{0, 0, 239, 267};
    context_->SetClip(all);
    box->DrawContent(x, y, context_);
  }
  uint32_t Pixel(int x, int y) { return headless_.window->screen().GetPixel(x, y); }
  // Expected colours go through the same conversion as the drawn ones, so a comparison does not
  // depend on how the port stores a colour.
  uint32_t Device(uint32_t rgb) { return context_->SetColour(rgb); }
  HeadlessPort headless_;
  RenderContext* context_ = nullptr;
};

// The box is 26 by 14 at 10, 10. The picture starts 3 to the right and 2 down, at 13, 12, and its
// last pixel is 13 + 20 - 1 = 32 by 12 + 10 - 1 = 21. The pixels just outside, at x 12 and 33,
// stay white.
TEST_F(ImageBoxDrawTest, ThePictureIsDrawnInsideTheSpaces) {
  FilledPicture& picture = Picture(20, 10, 0xFF0000);
  ImageBox* box = Img("<img hspace=3 vspace=2>", &picture)->GetImageBox(1);
  Draw(box, 10, 10);
  ASSERT_EQ(picture.drawn.size(), 1u);
  EXPECT_EQ(picture.drawn[0].left, 13);
  EXPECT_EQ(picture.drawn[0].top, 12);
  EXPECT_EQ(picture.drawn[0].right, 32);
  EXPECT_EQ(picture.drawn[0].bottom, 21);
  EXPECT_EQ(Pixel(13, 12), Device(0xFF0000));
  EXPECT_EQ(Pixel(12, 12), 0xFFFFFFu);
  EXPECT_EQ(Pixel(33, 21), 0xFFFFFFu);
  // No outline was asked for.
  EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(box->GetOutlineStyle(), kCssBorderStyleNone);
}

// The frame covers x 5 to 24 and y 5 to 14. The corners where a light and a dark edge meet, 24, 5
// and 5, 14, are checked because they show which edge is drawn last.
TEST_F(ImageBoxDrawTest, AMissingPictureIsASunkenBevel) {
  ImageBox* box = Img("<img width=20 height=10>", nullptr)->GetImageBox(1);
  Draw(box, 5, 5);
  const uint32_t light = context_->GetSystemColour(8);
  const uint32_t dark = context_->GetSystemColour(7);
  // Light along the top and left, dark along the bottom and right (which
  // take the two far corners).
  EXPECT_EQ(Pixel(5, 5), light);
  EXPECT_EQ(Pixel(15, 5), light);
  EXPECT_EQ(Pixel(5, 9), light);
  EXPECT_EQ(Pixel(24, 5), dark);
  EXPECT_EQ(Pixel(5, 14), dark);
  EXPECT_EQ(Pixel(24, 14), dark);
  EXPECT_EQ(Pixel(24, 9), dark);
  EXPECT_EQ(Pixel(15, 14), dark);
  EXPECT_EQ(Pixel(15, 9), 0xFFFFFFu);  // inside: nothing without alt text
  // A picture that failed to decode is missing too.
  FilledPicture& broken = Picture(20, 10);
  broken.SetStatus(kImageCorrupt);
  Draw(Img("<img>", &broken)->GetImageBox(1), 5, 5);
  // The frame alone could be drawn over the picture; the empty list shows that the picture was
  // never asked to draw.
  EXPECT_TRUE(broken.drawn.empty());
  EXPECT_EQ(Pixel(5, 5), light);
}

TEST_F(ImageBoxDrawTest, TheOutlineStyleDecidesTheFrame) {
  FilledPicture& picture = Picture(20, 10, 0x00FF00);
  ImageBox* plain = Img("<img style=\"outline-style:none\">", &picture)->GetImageBox(1);
  EXPECT_EQ(plain->GetOutlineStyle(), kCssBorderStyleNone);
  ImageBox* dotted = Img("<img style=\"outline-style:dotted\">", &picture)->GetImageBox(1);
  EXPECT_EQ(dotted->GetOutlineStyle(), kCssBorderStyleDotted);
  Draw(plain, 10, 10);
  // Read before the second draw, which wipes the screen.
  uint32_t plain_corner = Pixel(10, 10);
  Draw(dotted, 10, 10);
  EXPECT_EQ(plain_corner, Device(0x00FF00));
  // The dotted frame changes the corner, while a pixel well inside the picture keeps its colour.
  EXPECT_NE(Pixel(10, 10), Device(0x00FF00));
  EXPECT_EQ(Pixel(15, 15), Device(0x00FF00));
}

TEST_F(ImageBoxDrawTest, ABackgroundColourFillsTheSpacesOnceTheBoxHasAView) {
  FilledPicture& picture = Picture(10, 10, 0x0000FF);
  HTMLImageElement* image = Img("<img hspace=2 style=\"background-color:#00ff00\">", &picture);
  ImageBox* box = image->GetImageBox(1);
  DisplayManager view;
  view.SetRenderContext(context_);
  view.SetContent(box);
  // The box was made before it had a view, so its flag is cleared to have the style taken again
  // with the view in place.
  box->ClearBoxFlags(BoxDisplayBase::kBoxStyleTaken);
  Draw(box, 0, 0);
  // With hspace=2 and no vspace, x 0 and 1 of the top row are space and x 2 is the first pixel of
  // the picture.
  EXPECT_EQ(Pixel(0, 0), Device(0x00FF00));
  EXPECT_EQ(Pixel(2, 0), Device(0x0000FF));
  // The view is a local and dies before the document does, so it lets go of the box here.
  view.SetContent(nullptr);
}

// The view remembers the box under the pointer between events. When the area is deleted its box
// goes too, and a pointer kept in the view would be dangling at the next move.
TEST_F(ImageBoxDrawTest, TheViewForgetsAnAreaBoxUnderThePointerWhenItsAreaGoes) {
  FilledPicture& picture = Picture(100, 50);
  HTMLMapElement* map = Make<HTMLMapElement>("<map name=m>");
  HTMLAreaElement* area = Make<HTMLAreaElement>("<area coords=0,0,49,49>", map);
  ImageBox* box = Img("<img usemap=#m>", &picture)->GetImageBox(1);
  DisplayManager view;
  view.SetRenderContext(context_);
  view.SetContent(box);
  box->PlaceAt(0, 0);
  auto move = [&](int32_t x, int32_t y) {
    EngineEvent event;
    event.type = kEventPointerMove;
    event.x = x;
    event.y = y;
    view.DispatchEvent(&event);
  };
  move(10, 10);
  // Nothing here calls GatherAreas: the pointer move alone has to find the area.
  EXPECT_EQ(view.GetHover(), area->GetAreaBox(box, 0));
  Remove(area);
  EXPECT_EQ(view.GetHover(), nullptr);
  move(20, 20);
  // The same spot in the picture now belongs to the picture itself, as the map has no areas left.
  EXPECT_EQ(view.GetHover(), box);
  view.SetContent(nullptr);
}

int g_foreign_fired = 0;
void ForeignTimer(void*, int32_t) { ++g_foreign_fired; }

// Frames are due every 50 ms. The redraw at 30 must leave the timer due at 50; if it started a new
// one, the next frame would move to 80, and a box redrawn often enough would never advance. The
// draws at 0, 30, 50, 100 and 600 therefore show frames 0, 0, 1, 2 and 2.
TEST_F(ImageBoxDrawTest, AnimationsAdvanceOnOneTimerThatRedrawsDoNotPutOff) {
  // With the clock set by hand, time moves only by port_clock_advance and the steps below are
  // exact. It is switched back at the end for the tests that follow.
  port_clock_set_manual(true);
  AnimatedPicture& picture = Animated(3);
  ImageBox* box = Img("<img>", &picture)->GetImageBox(1);
  TimerManager& timers = browser_.timers;
  Draw(box, 0, 0);
  uint16_t first = box->GetTimerId();
  ASSERT_NE(first, ImageBox::kNoTimer);
  // Drawing again before the frame is due keeps the timer that runs.
  port_clock_advance(30);
  Draw(box, 0, 0);
  EXPECT_EQ(box->GetTimerId(), first);
  EXPECT_EQ(timers.Count(), 1);
  port_clock_advance(20);
  // Advancing the clock runs no timer; Dispatch does.
  timers.Dispatch();
  // The timer has fired: its id is no longer the box's.
  EXPECT_EQ(box->GetTimerId(), ImageBox::kNoTimer);
  Draw(box, 0, 0);
  port_clock_advance(50);
  timers.Dispatch();
  Draw(box, 0, 0);
  // The last frame: nothing more is due.
  EXPECT_EQ(box->GetTimerId(), ImageBox::kNoTimer);
  port_clock_advance(500);
  timers.Dispatch();
  Draw(box, 0, 0);
  EXPECT_EQ(picture.drawn_frames, (std::vector<int32_t>{0, 0, 1, 2, 2}));
  EXPECT_EQ(timers.Count(), 0);
  port_clock_set_manual(false);
}

// A timer id is free for reuse once its timer has fired. A box that kept the old number and
// cancelled it later would stop a timer that belongs to someone else.
TEST_F(ImageBoxDrawTest, AFiredTimerIdThatNowBelongsToAnotherTimerIsNotCancelled) {
  port_clock_set_manual(true);
  AnimatedPicture& picture = Animated(3);
  HTMLImageElement* image = Img("<img>", &picture);
  ImageBox* box = image->GetImageBox(1);
  TimerManager& timers = browser_.timers;
  Draw(box, 0, 0);
  uint16_t id = box->GetTimerId();
  port_clock_advance(50);
  timers.Dispatch();
  // Someone else's timer now has the id the box's timer had.
  uint16_t foreign = TimerManager::kNoTimer;
  // Ids have 16 bits, so 70000 tries go past all 65536 values and reach the old one if ids are
  // handed out in turn. Each timer with the wrong id is cancelled at once; cancelling everything
  // is fine here because the box's own timer has already fired.
  for (int i = 0; i < 70000 && foreign != id; ++i) {
    foreign = timers.Add(ForeignTimer, nullptr, nullptr, 1000, 0);
    if (foreign != id) timers.CancelMatching(MatchAnyTimer, nullptr, 1);
  }
  ASSERT_EQ(foreign, id);
  // The box draws its last frames and goes; the other timer lives on.
  Draw(box, 0, 0);
  port_clock_advance(50);
  timers.Dispatch();
  Draw(box, 0, 0);
  Remove(image);
  // The one timer left is the foreign one. Both ways to lose it have passed by now: the box has
  // drawn to its last frame and has been deleted.
  EXPECT_EQ(timers.Count(), 1);
  g_foreign_fired = 0;
  port_clock_advance(1000);
  timers.Dispatch();
  EXPECT_EQ(g_foreign_fired, 1);
  port_clock_set_manual(false);
}

// Five frames, so the animation is far from finished and a timer is still waiting when the element
// is removed.
TEST_F(ImageBoxDrawTest, ABoxThatGoesCancelsItsOwnTimer) {
  port_clock_set_manual(true);
  AnimatedPicture& picture = Animated(5);
  HTMLImageElement* image = Img("<img>", &picture);
  Draw(image->GetImageBox(1), 0, 0);
  EXPECT_EQ(browser_.timers.Count(), 1);
  Remove(image);
  EXPECT_EQ(browser_.timers.Count(), 0);
  port_clock_advance(100);
  // A timer that had survived would fire here and call into the deleted box.
  browser_.timers.Dispatch();
  port_clock_set_manual(false);
}

// Image maps: hit tests and the way events go.
TEST_F(ImageBoxTest, HitTestsFindTheFirstAreaUnderThePointElseThePicture) {
  FilledPicture& picture = Picture(100, 50);
  HTMLMapElement* map = Make<HTMLMapElement>("<map name=m>");
  HTMLAreaElement* left = Make<HTMLAreaElement>("<area coords=0,0,49,49 href=left.html>", map);
  HTMLAreaElement* round = Make<HTMLAreaElement>("<area coords=75,25,20 href=round.html>", map);
  ImageBox* box = Img("<img usemap=#m hspace=5 vspace=5>", &picture)->GetImageBox(1);
  box->PlaceAt(10, 10);
  box->GatherAreas();
  // The area boxes are children of the image box in the order of the map, and that order decides
  // which of them answers first.
  EXPECT_EQ(box->first_child(), left->GetAreaBox(box, 0));
  EXPECT_EQ(box->last_child(), round->GetAreaBox(box, 0));
  // The point is taken relative to the picture, inside the spaces.
  EXPECT_EQ(box->HitTest(15, 15, 0, 0), left->GetAreaBox(box, 0));
  EXPECT_EQ(box->HitTest(64, 64, 0, 0), left->GetAreaBox(box, 0));
  EXPECT_EQ(box->HitTest(90, 40, 0, 0), round->GetAreaBox(box, 0));
  EXPECT_EQ(box->HitTest(65, 64, 0, 0), box);  // between the areas: the picture
  EXPECT_EQ(box->HitTest(9, 15, 0, 0), nullptr);
  // The box with its spaces is 110 by 60 and ends at 119, 69.
  EXPECT_EQ(box->HitTest(120, 70, 0, 0), nullptr);
  // Without its map the picture answers for itself.
  ImageBox* plain = Img("<img>", &picture)->GetImageBox(1);
  EXPECT_EQ(plain->HitTest(0, 0, 0, 0), plain);
  EXPECT_EQ(plain->first_child(), nullptr);
}

// The picture sits inside an anchor and its map has one area with a link and one without. The map
// is not an ancestor of the picture, so an event on an area has to change over to the picture to
// reach the anchor.
TEST_F(ImageBoxTest, AnAreaEventRunsTheAreaThenBubblesFromThePicture) {
  FilledPicture& picture = Picture(100, 50);
  HTMLMapElement* map = Make<HTMLMapElement>("<map name=m>");
  HTMLAreaElement* link = Make<HTMLAreaElement>("<area coords=0,0,49,49 href=area.html>", map);
  HTMLAreaElement* dead = Make<HTMLAreaElement>("<area coords=50,0,99,49>", map);
  auto* anchor = Make<HTMLAnchorElement>("<a href=anchor.html>");
  HTMLImageElement* image = Img("<img usemap=#m>", &picture, anchor);
  ImageBox* box = image->GetImageBox(1);
  box->GatherAreas();
  // Only the area without a link gets a handler, which is why the click on the other one records
  // just the picture and the anchor.
  dead->SetOwnedHandler(new NamedHandler(u"area", RecordEvent));
  image->SetOwnedHandler(new NamedHandler(u"image", RecordEvent));
  anchor->SetOwnedHandler(new NamedHandler(u"anchor", RecordEvent));
  // Sends the click to whatever the hit test finds, as a view would; -1 means that nothing was
  // hit.
  auto click = [&](int32_t x, int32_t y) {
    EngineEvent event;
    event.type = kEventClick;
    event.x = x;
    event.y = y;
    DisplayElement* hit = box->HitTest(x, y, 0, 0);
    return hit ? hit->HandleEvent(&event) : -1;
  };
  // An area without a link: its handlers, then the picture's and the
  // anchor's, and the anchor's link is followed.
  EXPECT_EQ(click(60, 10), kEventElementGone);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"2", "32", "1"}));
  EXPECT_EQ(g_loads, (std::vector<std::string>{"http://www.example.com/anchor.html"}));
  g_loads.clear();
  g_seen.clear();
  EXPECT_EQ(click(10, 10), kEventElementGone);
  // The area's own link wins: the anchor's handler still sees the click, but its address is not
  // loaded as well.
  EXPECT_EQ(g_loads, (std::vector<std::string>{"http://www.example.com/area.html"}));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"32", "1"}));
  // The hit test and the gathering share one box for this area and picture.
  EXPECT_EQ(link->CountAreaBoxes(), 1);
}

// An area box is known to both its area and the image box. Whichever goes first has to take it out
// of the other's list, or the list would lead to a deleted box.
TEST_F(ImageBoxTest, AreaBoxesGoWithTheirMapOrArea) {
  FilledPicture& picture = Picture(100, 50);
  HTMLMapElement* map = Make<HTMLMapElement>("<map name=m>");
  HTMLAreaElement* first = Make<HTMLAreaElement>("<area coords=0,0,9,9>", map);
  HTMLAreaElement* second = Make<HTMLAreaElement>("<area coords=10,0,19,9>", map);
  HTMLImageElement* image = Img("<img usemap=#m>", &picture);
  ImageBox* box = image->GetImageBox(1);
  box->GatherAreas();
  EXPECT_EQ(box->CountAreaBoxes(), 2);
  EXPECT_EQ(first->CountAreaBoxes(), 1);
  Remove(first);
  EXPECT_EQ(box->CountAreaBoxes(), 1);
  EXPECT_EQ(box->first_child(), second->GetAreaBox(box, 0));
  // The sibling chain is checked too, since the removed box was the one in front of the remaining
  // one.
  EXPECT_EQ(box->first_child()->next_sibling(), nullptr);
  // The map goes with its last area: the picture holds nothing of them and
  // is hit as itself.
  Remove(map);
  EXPECT_EQ(box->CountAreaBoxes(), 0);
  EXPECT_EQ(box->first_child(), nullptr);
  EXPECT_EQ(box->HitTest(5, 5, 0, 0), box);
  // Gathering again looks for a map that has been deleted and must come back with nothing.
  box->GatherAreas();
  EXPECT_EQ(box->first_child(), nullptr);
}

// Here the area is moved and not deleted, so its box is not cleaned up by a destructor. The
// picture drops it when it next gathers its areas.
TEST_F(ImageBoxTest, AnAreaLeavingTheMapLeavesThePictureAtTheNextGathering) {
  FilledPicture& picture = Picture(100, 50);
  HTMLMapElement* map = Make<HTMLMapElement>("<map name=m>");
  HTMLAreaElement* area = Make<HTMLAreaElement>("<area coords=0,0,9,9>", map);
  ImageBox* box = Img("<img usemap=#m>", &picture)->GetImageBox(1);
  box->GatherAreas();
  ASSERT_NE(box->first_child(), nullptr);
  // RemoveChild only unlinks; the area belongs to the test until the body takes it on the next
  // line.
  map->RemoveChild(area);
  document_->GetBody()->AppendChild(area);
  box->GatherAreas();
  EXPECT_EQ(box->first_child(), nullptr);
  EXPECT_EQ(box->HitTest(5, 5, 0, 0), box);
}

// Two pictures share one map, so the area has a box for each of them. Removing one picture must
// delete its own box only.
TEST_F(ImageBoxTest, APictureElementThatGoesFirstTakesItsAreaBoxesAlong) {
  FilledPicture& picture = Picture(100, 50);
  HTMLMapElement* map = Make<HTMLMapElement>("<map name=m>");
  HTMLAreaElement* area = Make<HTMLAreaElement>("<area coords=0,0,9,9 href=a.html>", map);
  HTMLImageElement* one = Img("<img usemap=#m>", &picture);
  HTMLImageElement* two = Img("<img usemap=#m>", &picture);
  one->GetImageBox(1)->GatherAreas();
  two->GetImageBox(1)->GatherAreas();
  EXPECT_EQ(area->CountAreaBoxes(), 2);
  Remove(one);
  EXPECT_EQ(area->CountAreaBoxes(), 1);
  ASSERT_NE(area->GetAreaBox(two->GetImageBox(0), 0), nullptr);
  Remove(two);
  EXPECT_EQ(area->CountAreaBoxes(), 0);
  // A box made later at the same address is not taken for an old one.
  HTMLImageElement* three = Img("<img usemap=#m>", &picture);
  // The lookup is by the address of the image box, which the allocator may reuse. An entry left
  // over from a deleted picture would be found here, though this box has gathered nothing yet.
  EXPECT_EQ(area->GetAreaBox(three->GetImageBox(1), 0), nullptr);
  Remove(map);
  EXPECT_EQ(three->GetImageBox(0)->CountAreaBoxes(), 0);
}

}  // namespace
