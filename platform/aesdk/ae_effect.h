// The effect side of the After Effects plug-in interface, as our host and our
// effects meet it: the records passed with every command, the commands, the
// flags and the entry point. Numeric values that effects store or report
// (flags, parameter types, quality, the host's four-character code) are the
// interface's own; the rest are ours, since only vphost and our effects meet.
//
// Records are plain C structs: an effect built with another compiler reads
// them the same way. Every callback answers a PF_Err (0 success) and throws
// nothing.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t PF_Err;
typedef int32_t PF_Fixed;  // 16.16 fixed point
typedef int32_t A_long;
typedef int16_t A_short;

enum {
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX = 513,
  PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
  PF_Err_INVALID_CALLBACK = 515,
  PF_Err_BAD_CALLBACK_PARAM = 516,
  PF_Interrupt_CANCEL = 517
};

// Commands, in the order a host sends them over a plug-in's life.
typedef enum {
  PF_Cmd_ABOUT = 0,
  PF_Cmd_GLOBAL_SETUP,
  PF_Cmd_UNUSED_0,
  PF_Cmd_GLOBAL_SETDOWN,
  PF_Cmd_PARAMS_SETUP,
  PF_Cmd_SEQUENCE_SETUP,
  PF_Cmd_SEQUENCE_RESETUP,
  PF_Cmd_SEQUENCE_FLATTEN,
  PF_Cmd_SEQUENCE_SETDOWN,
  PF_Cmd_DO_DIALOG,
  PF_Cmd_FRAME_SETUP,
  PF_Cmd_RENDER,
  PF_Cmd_FRAME_SETDOWN,
  PF_Cmd_USER_CHANGED_PARAM,
  PF_Cmd_UPDATE_PARAMS_UI,
  PF_Cmd_EVENT,
  PF_Cmd_GET_EXTERNAL_DEPENDENCIES,
  PF_Cmd_COMPLETELY_GENERAL,
  PF_Cmd_QUERY_DYNAMIC_FLAGS,
  PF_Cmd_NUM_CMDS
} PF_Cmd;

// The host's four-character code in PF_InData::appl_id.
#define PF_APPL_ID_AFTER_EFFECTS 0x46585443 /* 'FXTC' */

enum { PF_Quality_LO = 0, PF_Quality_HI = 1 };

// PF_OutData::out_flags.
enum {
  PF_OutFlag_NONE = 0,
  PF_OutFlag_WIDE_TIME_INPUT = 0x2,
  PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 0x10,
  PF_OutFlag_USE_OUTPUT_EXTENT = 0x40,
  PF_OutFlag_I_EXPAND_BUFFER = 0x200,
  PF_OutFlag_PIX_INDEPENDENT = 0x400,
  PF_OutFlag_REFRESH_UI = 0x20000,
  PF_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
  PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000
};

// PF_ParamDef::flags.
enum {
  PF_ParamFlag_CANNOT_TIME_VARY = 2,
  PF_ParamFlag_CANNOT_INTERP = 4,
  PF_ParamFlag_START_COLLAPSED = 32,
  PF_ParamFlag_SUPERVISE = 64
};

// PF_ParamDef::ui_flags.
enum { PF_PUI_STD_CONTROL_ONLY = 16, PF_PUI_DISABLED = 32 };

// PF_FixedSliderDef::display_flags.
enum { PF_ValueDisplayFlag_PERCENT = 1 };

// PF_LayerDef::world_flags: bit 0 marks 16 bits a channel (0..32768).
enum { PF_WorldFlag_DEEP = 1 };

typedef enum {
  PF_Param_RESERVED = -1,
  PF_Param_LAYER = 0,
  PF_Param_SLIDER,
  PF_Param_FIX_SLIDER,
  PF_Param_ANGLE,
  PF_Param_CHECKBOX,
  PF_Param_COLOR,
  PF_Param_POINT,
  PF_Param_POPUP,
  PF_Param_CUSTOM,
  PF_Param_NO_DATA,
  PF_Param_FLOAT_SLIDER,
  PF_Param_ARBITRARY_DATA,
  PF_Param_PATH,
  PF_Param_GROUP_START,
  PF_Param_GROUP_END,
  PF_Param_BUTTON,
  PF_Param_POINT_3D
} PF_ParamType;

// Memory the host owns; reached by locking it with the handle suite.
typedef struct PF_HandleRec* PF_Handle;
// The host's record of the effect instance a command is for.
typedef struct PF_ProgRec* PF_ProgPtr;
struct SPBasicSuite;

typedef struct {
  A_long num;
  uint32_t den;
} PF_RationalScale;

typedef struct {
  A_long left, top, right, bottom;
} PF_LRect;

// Four 16-bit values, top, left, bottom, right.
typedef struct {
  A_short top, left, bottom, right;
} PF_Rect;

// A frame: pixels of 4 channels, alpha first, 8 bits a channel or 16 bits
// (0..32768) when world_flags has PF_WorldFlag_DEEP; rows rowbytes apart.
typedef struct PF_LayerDef {
  A_long world_flags;
  void* data;
  A_long rowbytes;
  A_long width;
  A_long height;
  PF_Rect extent_hint;
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;

#define PF_MAX_NAME_LEN 31
#define PF_MAX_EFFECT_MSG_LEN 255

typedef struct {
  PF_Fixed value;
  char value_str[32];
  char value_desc[32];
  PF_Fixed valid_min, valid_max;
  PF_Fixed slider_min, slider_max;
  PF_Fixed dephault;
  A_short precision;
  A_short display_flags;
} PF_FixedSliderDef;

typedef struct {
  A_long value;
  A_short num_choices;
  A_short dephault;
  const char* names;  // the choices joined by '|'
} PF_PopupDef;

typedef struct {
  A_long value;
  A_long dephault;
  const char* name;
} PF_CheckBoxDef;

typedef union {
  PF_LayerDef ld;
  PF_FixedSliderDef fs_d;
  PF_PopupDef pd;
  PF_CheckBoxDef bd;
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
  union {
    A_long id;
  } uu;
  A_long ui_flags;
  A_long ui_width, ui_height;
  PF_ParamType param_type;
  char name[PF_MAX_NAME_LEN + 1];
  A_long flags;
  PF_ParamDefUnion u;
} PF_ParamDef;
typedef PF_ParamDef* PF_ParamList[];

// Host callbacks for parameters and progress. A checked-out parameter stays
// valid until it is checked in.
typedef struct {
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, A_long index, A_long time, A_long time_step, uint32_t time_scale,
                           PF_ParamDef* param);
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  PF_Err (*add_param)(PF_ProgPtr effect_ref, A_long index, PF_ParamDef* def);
  // 0 continues; PF_Interrupt_CANCEL when the user asked to stop.
  PF_Err (*progress)(PF_ProgPtr effect_ref, A_long count, A_long total);
} PF_InteractCallbacks;

typedef struct {
  // Writes at most PF_MAX_EFFECT_MSG_LEN characters and a terminator: the
  // destinations the effects hand in are return_msg.
  A_long (*sprintf)(char* dst, const char* format, ...);
  char* (*strcpy)(char* dst, const char* src);
} PF_ANSICallbacks;

typedef struct {
  // Copies src into dst, converting the depth if the two differ; NULL
  // rectangles mean the whole worlds.
  PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* src_r,
                 const PF_Rect* dst_r);
  PF_ANSICallbacks ansi;
} PF_UtilCallbacks;

typedef struct PF_InData {
  PF_InteractCallbacks inter;
  PF_UtilCallbacks* utils;
  PF_ProgPtr effect_ref;
  A_long quality;
  A_long version_major, version_minor;
  A_long serial_num;
  A_long appl_id;
  A_long num_params;
  A_long what_cpu;
  A_long current_time, time_step, total_time, local_time_step;
  uint32_t time_scale;
  A_long field;
  PF_Fixed shutter_angle;
  A_long width, height;
  PF_Rect extent_hint;
  A_long output_origin_x, output_origin_y;
  PF_RationalScale downsample_x, downsample_y;
  PF_RationalScale pixel_aspect_ratio;
  PF_Handle global_data;
  PF_Handle sequence_data;
  PF_Handle frame_data;
  A_long start_sampL, dur_sampL, total_sampL;
  struct SPBasicSuite* pica_basicP;
  A_long pre_effect_source_origin_x, pre_effect_source_origin_y;
} PF_InData;

typedef struct PF_OutData {
  A_long my_version;
  char name[32];
  PF_Handle global_data;
  A_long num_params;
  PF_Handle sequence_data;
  A_long flat_seq_data_size;
  PF_Handle frame_data;
  A_long width, height;
  struct {
    A_short v, h;
  } origin;
  A_long out_flags;
  char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
  A_long start_sampL, dur_sampL;
  A_long dest_snd;
  A_long out_flags2;
} PF_OutData;

typedef PF_Err (*PF_EntryPointFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                    PF_LayerDef* output, void* extra);

#ifdef __cplusplus
}
#endif
