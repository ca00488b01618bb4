// The script classes of elements: HTMLElement (tree links, geometry, markup,
// event natives, "style"), the Style object behind every element's style
// (held weakly: a style whose element has gone does nothing), and Body.
#pragma once

void RegisterElementClasses();
