/*
 * Declares, with C linkage, the liblsl types and functions streamtap links against, so their
 * signatures and enum values have to match the library's. The four handle types point to structs
 * never defined here, so they can only be passed back to the library; lslstreams.cpp wraps them so
 * each is destroyed once.
 */
#pragma once
// The liblsl C functions streamtap calls, declared from the library's documented C API.
// Failures come back as return codes (negative counts, null handles, an error code through `ec`);
// lsl_last_error() then holds the library's text.
#include <cstdint>

extern "C" {

typedef struct lsl_streaminfo_struct_ *lsl_streaminfo;
typedef struct lsl_outlet_struct_ *lsl_outlet;
typedef struct lsl_inlet_struct_ *lsl_inlet;
typedef struct lsl_continuous_resolver_ *lsl_continuous_resolver;

// These numbers cross the C boundary as a stream's channel format, so each must equal the
// library's own value.
typedef enum {
    cft_undefined = 0,
    cft_float32 = 1,
    cft_double64 = 2,
    cft_string = 3,
    cft_int32 = 4,
    cft_int16 = 5,
    cft_int8 = 6,
    cft_int64 = 7,
} lsl_channel_format_t;

// Negative values come back through `ec` or as a negative result count; lslErrorText turns each
// into text when lsl_last_error gives none.
typedef enum {
    lsl_no_error = 0,
    lsl_timeout_error = -1,
    lsl_lost_error = -2,
    lsl_argument_error = -3,
    lsl_internal_error = -4,
} lsl_error_code_t;

const char *lsl_last_error(void);
double lsl_local_clock(void);
void lsl_destroy_string(char *s);

// Each found stream's handle is written into `buffer`, at most `buffer_elements` of them, and
// their count is returned; collect in lslstreams.cpp wraps every handle so it is destroyed later.
int32_t lsl_resolve_all(lsl_streaminfo *buffer, uint32_t buffer_elements, double wait_time);
int32_t lsl_resolve_byprop(lsl_streaminfo *buffer, uint32_t buffer_elements, const char *prop,
                           const char *value, int32_t minimum, double timeout);
int32_t lsl_resolve_bypred(lsl_streaminfo *buffer, uint32_t buffer_elements, const char *pred,
                           int32_t minimum, double timeout);
lsl_continuous_resolver lsl_create_continuous_resolver(double forget_after);
int32_t lsl_resolver_results(lsl_continuous_resolver res, lsl_streaminfo *buffer, uint32_t buffer_elements);
void lsl_destroy_continuous_resolver(lsl_continuous_resolver res);

lsl_streaminfo lsl_create_streaminfo(const char *name, const char *type, int32_t channel_count,
                                     double nominal_srate, lsl_channel_format_t channel_format,
                                     const char *source_id);
void lsl_destroy_streaminfo(lsl_streaminfo info);
// The returned text is not freed by the caller; StreamInfo::name copies it into a std::string.
const char *lsl_get_name(lsl_streaminfo info);
int32_t lsl_get_channel_count(lsl_streaminfo info);
double lsl_get_nominal_srate(lsl_streaminfo info);
lsl_channel_format_t lsl_get_channel_format(lsl_streaminfo info);
int32_t lsl_get_sample_bytes(lsl_streaminfo info);
char *lsl_get_xml(lsl_streaminfo info); // freed with lsl_destroy_string

lsl_outlet lsl_create_outlet(lsl_streaminfo info, int32_t chunk_size, int32_t max_buffered);
void lsl_destroy_outlet(lsl_outlet out);
lsl_streaminfo lsl_get_info(lsl_outlet out); // a copy, freed with lsl_destroy_streaminfo
int32_t lsl_push_chunk_ftnp(lsl_outlet out, const float *data, unsigned long data_elements,
                            const double *timestamps, int32_t pushthrough);
int32_t lsl_push_sample_buftp(lsl_outlet out, const char **data, const uint32_t *lengths, double timestamp,
                              int32_t pushthrough);

lsl_inlet lsl_create_inlet(lsl_streaminfo info, int32_t max_buflen, int32_t max_chunklen, int32_t recover);
void lsl_destroy_inlet(lsl_inlet in);
double lsl_time_correction(lsl_inlet in, double timeout, int32_t *ec);
// LslRecordSource::pullEeg passes kEegSampleBytes, the size of 34 floats, as `buffer_bytes`.
double lsl_pull_sample_v(lsl_inlet in, void *buffer, int32_t buffer_bytes, double timeout, int32_t *ec);
// Each string returned in `buffer` is allocated by the library and freed with lsl_destroy_string.
double lsl_pull_sample_buf(lsl_inlet in, char **buffer, uint32_t *buffer_lengths, int32_t buffer_elements,
                           double timeout, int32_t *ec);
}
