// Flite and PocketSphinx (with SphinxBase), loaded on first use: the first
// text spoken and the first recognizer start.  Speech and voice input call
// them through these tables; the libraries' headers give the types.
#pragma once

#include <flite.h>
#include <pocketsphinx.h>
#include <sphinxbase/cmd_ln.h>
#include <sphinxbase/err.h>

#include <string>
#include <vector>

#include "port/shared_library.h"

extern "C" cst_voice* register_cmu_us_kal(const char* voxdir);

// Everything speech output uses of Flite and the cmu_us_kal voice.  The
// cst_ts_default_* slots point at the library's variables.
#define SHELL_FLITE_NAMES(X)                                                                  \
  X(flite_init) X(register_cmu_us_kal) X(flite_do_synth) X(utt_synth_tokens)                 \
  X(default_utt_break)                                                                        \
  /* token streams */                                                                         \
  X(ts_open_string) X(ts_get) X(ts_eof) X(ts_close) X(cst_ts_default_whitespacesymbols)      \
  X(cst_ts_default_singlecharsymbols) X(cst_ts_default_prepunctuationsymbols)                \
  X(cst_ts_default_postpunctuationsymbols)                                                    \
  /* features */                                                                              \
  X(get_param_string) X(feat_present) X(feat_val) X(val_breakfunc)                            \
  /* utterances and their tokens */                                                           \
  X(new_utterance) X(delete_utterance) X(utt_relation_create) X(relation_head)               \
  X(relation_append) X(item_set_string) X(item_set_int) X(utt_wave)                           \
  /* waves */                                                                                 \
  X(new_wave) X(delete_wave) X(cst_wave_save_riff) X(cst_wave_append_riff)

PORT_LIBRARY_TABLE(ShellFlite, SHELL_FLITE_NAMES)

// Everything voice input uses of PocketSphinx and SphinxBase (all of these
// are functions; none of the macros over them is used).
#define SHELL_SPHINX_NAMES(X)                                                                 \
  X(ps_args) X(ps_init) X(ps_free) X(ps_start_utt) X(ps_process_raw) X(ps_end_utt)            \
  X(ps_get_hyp)                                                                               \
  /* the argument file */                                                                     \
  X(cmd_ln_parse_file_r) X(cmd_ln_free_r) X(cmd_ln_exists_r) X(cmd_ln_str_r)                  \
  X(cmd_ln_set_str_r) X(cmd_ln_int_r) X(cmd_ln_float_r) X(err_set_logfp)

PORT_LIBRARY_TABLE(ShellSphinx, SHELL_SPHINX_NAMES)

// The libraries, loaded on the first call; null, with one line naming the
// missing library (or name) and the reason in `error`, when they cannot be.
const ShellFlite* shell_flite(std::string* error = nullptr);
const ShellSphinx* shell_sphinx(std::string* error = nullptr);
// The table if it is loaded already; never loads.
const ShellFlite* shell_flite_if_loaded();

// For tests: load the libraries from other files.  Only before their first
// use; false after it.
bool shell_flite_use_libraries(std::vector<std::string> files);
bool shell_sphinx_use_libraries(std::vector<std::string> files);
