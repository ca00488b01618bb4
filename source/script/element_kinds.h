// The script classes of particular elements: flow elements (align), A,
// IMG (with `new Image()`), FORM (its controls) and FRAME and IFRAME.
#pragma once

void RegisterElementKindClasses();
