// SPDX-License-Identifier: GPL-2.0
/*
 * Calls the firmware's runtime time and reset services from inside the kernel, in virtual
 * mode, and prints one line per call to the kernel log: the call, its status and every
 * field it returned. It judges nothing; the host reads the lines.
 *
 * The parameter "calls" is a comma-separated list, run in order:
 *   gettime | gettime-nocaps | gettime-null | getwakeup
 *   settime:TIME | setwakeup:ENABLE[:TIME] | reset:TYPE[:HEX-BYTES]
 *   mmio8:ADDRESS (reads the byte at that physical address, to show what a call wrote)
 * TIME is year/month/day/hour/minute/second/nanosecond/timezone/daylight. Each line starts
 * with the parameter "label" and the call's number, so that the lines of several runs of the
 * module stay apart.
 */
#include <linux/efi.h>
#include <linux/io.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/string.h>

#define TAG "services-test: "
#define MAX_CALLS 64
#define MAX_RESET_DATA 64

#define report(format, ...) pr_info(TAG "%s " format "\n", label, ##__VA_ARGS__)

/* Output buffers start with this byte, so that a field the firmware left alone shows. */
#define UNTOUCHED 0xa5

static char *label = "calls";
module_param(label, charp, 0444);
MODULE_PARM_DESC(label, "the first word of every line of this run");

static char *calls[MAX_CALLS];
static int call_count;
module_param_array(calls, charp, &call_count, 0444);
MODULE_PARM_DESC(calls, "the calls to make, in order");

static void print_time(unsigned int n, const char *call, efi_status_t status,
		       const efi_time_t *t, const char *more)
{
	report("%u %s status=%#lx year=%u month=%u day=%u hour=%u minute=%u second=%u "
		"pad1=%u nanosecond=%u timezone=%d daylight=%u pad2=%u%s",
		n, call, status, t->year, t->month, t->day, t->hour, t->minute, t->second,
		t->pad1, t->nanosecond, t->timezone, t->daylight, t->pad2, more);
}

static bool parse_time(const char *text, efi_time_t *t)
{
	char end;

	memset(t, 0, sizeof(*t));
	return sscanf(text, "%hu/%hhu/%hhu/%hhu/%hhu/%hhu/%u/%hd/%hhu%c", &t->year,
		      &t->month, &t->day, &t->hour, &t->minute, &t->second, &t->nanosecond,
		      &t->timezone, &t->daylight, &end) == 9;
}

static bool supported(unsigned int n, const char *call, unsigned int mask)
{
	if (efi_rt_services_supported(mask))
		return true;
	report("%u %s unsupported", n, call);
	return false;
}

static void get_time(unsigned int n, const char *call)
{
	efi_time_t t;
	efi_time_cap_t caps;
	efi_status_t status;
	char more[64];
	bool with_caps = strcmp(call, "gettime-nocaps") != 0;

	if (!supported(n, call, EFI_RT_SUPPORTED_GET_TIME))
		return;
	if (strcmp(call, "gettime-null") == 0) {
		memset(&caps, UNTOUCHED, sizeof(caps));
		status = efi.get_time(NULL, &caps);
		report("%u %s status=%#lx", n, call, status);
		return;
	}
	memset(&t, UNTOUCHED, sizeof(t));
	memset(&caps, UNTOUCHED, sizeof(caps));
	status = efi.get_time(&t, with_caps ? &caps : NULL);
	more[0] = '\0';
	if (with_caps)
		snprintf(more, sizeof(more), " resolution=%u accuracy=%u sets_to_zero=%u",
			 caps.resolution, caps.accuracy, caps.sets_to_zero);
	print_time(n, call, status, &t, more);
}

static void set_time(unsigned int n, const char *call, const char *argument)
{
	efi_time_t t;

	if (!supported(n, call, EFI_RT_SUPPORTED_SET_TIME))
		return;
	if (!argument || !parse_time(argument, &t)) {
		report("%u %s malformed", n, call);
		return;
	}
	report("%u %s status=%#lx", n, call, efi.set_time(&t));
}

static void get_wakeup_time(unsigned int n, const char *call)
{
	efi_bool_t enabled = UNTOUCHED, pending = UNTOUCHED;
	efi_time_t t;
	efi_status_t status;
	char more[48];

	if (!supported(n, call, EFI_RT_SUPPORTED_GET_WAKEUP_TIME))
		return;
	memset(&t, UNTOUCHED, sizeof(t));
	status = efi.get_wakeup_time(&enabled, &pending, &t);
	snprintf(more, sizeof(more), " enabled=%u pending=%u", enabled, pending);
	print_time(n, call, status, &t, more);
}

static void set_wakeup_time(unsigned int n, const char *call, const char *argument)
{
	efi_time_t t;
	const char *time_text = argument ? strchr(argument, ':') : NULL;
	unsigned int enable;

	if (!supported(n, call, EFI_RT_SUPPORTED_SET_WAKEUP_TIME))
		return;
	if (!argument || sscanf(argument, "%u", &enable) != 1 ||
	    (time_text && !parse_time(time_text + 1, &t))) {
		report("%u %s malformed", n, call);
		return;
	}
	report("%u %s status=%#lx", n, call,
		efi.set_wakeup_time(enable, time_text ? &t : NULL));
}

static void reset_system(unsigned int n, const char *call, const char *argument)
{
	static u8 data[MAX_RESET_DATA];
	const char *hex = argument ? strchr(argument, ':') : NULL;
	size_t size = hex ? strlen(hex + 1) / 2 : 0;
	int type;

	if (!supported(n, call, EFI_RT_SUPPORTED_RESET_SYSTEM))
		return;
	if (!argument || sscanf(argument, "%d", &type) != 1 || size > sizeof(data) ||
	    (hex && (strlen(hex + 1) % 2 || hex2bin(data, hex + 1, size)))) {
		report("%u %s malformed", n, call);
		return;
	}
	report("%u %s type=%d data_size=%zu calling", n, call, type, size);
	efi.reset_system(type, EFI_SUCCESS, size, size ? (efi_char16_t *)data : NULL);
	report("%u %s returned", n, call);
}

static void read_mmio8(unsigned int n, const char *call, const char *argument)
{
	unsigned long address;
	void __iomem *mapped;

	if (!argument || kstrtoul(argument, 0, &address)) {
		report("%u %s malformed", n, call);
		return;
	}
	mapped = ioremap(address, 1);
	if (!mapped) {
		report("%u %s unmapped", n, call);
		return;
	}
	report("%u %s address=%#lx value=%#x", n, call, address, readb(mapped));
	iounmap(mapped);
}

static void run_call(unsigned int n, char *text)
{
	char *argument = strchr(text, ':');

	if (argument)
		*argument++ = '\0';
	if (strncmp(text, "gettime", 7) == 0 && !argument)
		get_time(n, text);
	else if (strcmp(text, "settime") == 0)
		set_time(n, text, argument);
	else if (strcmp(text, "getwakeup") == 0 && !argument)
		get_wakeup_time(n, text);
	else if (strcmp(text, "setwakeup") == 0)
		set_wakeup_time(n, text, argument);
	else if (strcmp(text, "reset") == 0)
		reset_system(n, text, argument);
	else if (strcmp(text, "mmio8") == 0)
		read_mmio8(n, text, argument);
	else
		report("%u %s unknown call", n, text);
}

static int __init services_test_init(void)
{
	int n;

	/* The kernel's reset wrapper does not look at this itself. */
	if (!efi_enabled(EFI_RUNTIME_SERVICES)) {
		report("runtime services unavailable");
		return -ENODEV;
	}
	report("runtime services available, %d calls", call_count);
	for (n = 0; n < call_count; n++)
		run_call(n, calls[n]);
	report("done");
	return 0;
}

static void __exit services_test_exit(void)
{
}

module_init(services_test_init);
module_exit(services_test_exit);
MODULE_DESCRIPTION("Calls the firmware's runtime time and reset services");
MODULE_LICENSE("GPL");
