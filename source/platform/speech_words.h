// The words by which reading a page aloud passes between the speech output,
// the voice commands, the chrome and the view's draw.
//
// They live here, below every engine library, so the view can read them; the
// shell's speech thread and recognizer use the very same words.  The view
// hands a finished page text to the shell's SpeakText through the speak hook
// that start-up installs.
#pragma once

#include <atomic>
#include <cstdint>

// 1 from the moment the speech output takes a text while idle until its
// playing thread has drained the queue.  Written by the speech threads; read
// by the recognizer, the chrome natives and the view (an atomic read, no lock).
extern std::atomic<int32_t> SpeechBusyFlag;

// 1 from a request to read the page aloud until the collected page text has
// been handed to speech.  Set and cleared on the UI thread.
extern std::atomic<int32_t> SpeakPageRequestFlag;

// Set by every request to read the page aloud and never cleared: from then
// on the load-finished event no longer says "Ready".
extern std::atomic<int32_t> ReadySuppressionLatch;
// Set by every request to read the page aloud; the next script call of
// window.back() without an argument goes back two entries and clears it.
extern std::atomic<int32_t> BackTwoFlag;
// Answers the back-two flag and clears it.
bool TakeBackTwoFlag();

// A request to read the page aloud (the chrome's speak button, the voice
// command SPEAK): sets the request flag and both latches and frees the
// collected page text.  Runs on the UI thread; the caller then invalidates
// and draws the browser whose page is to be read.
void ReadPageAloud();

// The 8-bit page text collected while a capturing draw runs (malloc'd), or
// null.  Touched only on the UI thread.
extern char* PageTextBuffer;

// Appends one piece of page text: pieces of at most one byte are left out
// (a lone space or bullet); the first piece is copied as it is, every later
// one after a single space.  Text that cannot be stored is dropped whole.
void AppendPageText(const char* piece, int32_t length);
// The same for UTF-16 text, converted for speech (SpeechByteOf).
void AppendPageText(const char16_t* piece, int32_t length);
// What a drawn text display hands over while a capture is requested: the
// whole text of its node, once, from the run that starts at offset 0 of the
// node (`run_start`).  Nothing when no capture is requested.
void CaptureNodeText(const char16_t* text, int32_t length, int32_t run_start);

// The 8-bit text speech reads for UTF-16 text: Latin-1 stays; the common
// punctuation beyond it becomes ASCII (curly quotes and primes become ' and
// ", dashes and the minus sign -, the ellipsis ...); every other unit above
// U+00FF, a no-break space and a NUL become a space.  Writes at most
// 3 * length bytes into `out` (null: only counts) and answers the count.
int64_t SpeechTextBytes(const char16_t* text, int32_t length, char* out);
// The same as a new terminated text (free with std::free), or null without
// memory.
char* SpeechTextDup(const char16_t* text, int32_t length);
// Frees the page text (it becomes null) and takes pieces again.
void FreePageTextBuffer();
// Ends the page text: the view that read it has drawn it all, so pieces that
// come later (from displays drawn around that view) are left out until the
// text is freed.
void ClosePageText();

// The speak hook: how the view hands the collected page text to speech.
using SpeakTextFunction = void (*)(const char* text);
// Installs the speaker; SpeakNothing is the explicit "no speech" for tests
// and tools that run without one.
void SetSpeakTextHook(SpeakTextFunction speak);
void SpeakNothing(const char* text);
// Speaks an 8-bit text through the hook.  Without a hook installed this is a
// programming error: it asserts in debug builds and prints a one-line
// diagnostic otherwise (the text is then not spoken).
void SpeakThroughHook(const char* text);
