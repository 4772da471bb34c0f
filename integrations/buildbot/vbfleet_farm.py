"""Farm builds of vbfleet compile lists for a Buildbot master (3.7 or later).

In master.cfg:

    import sys; sys.path.insert(0, '/path/to/vbfleet/integrations/buildbot')
    import vbfleet_farm
    vbfleet_farm.add_farm(c, 'nightly', r'S:\\shop\\nightly.bset',
                          workers=['vb1', 'vb2', 'vb3'],
                          cli=r'C:\\Tools\\vbfleet\\vbfleet-cli.exe')

add_farm adds, for one compile list:

- the builder "vbfleet-farm-NAME", whose builds wait on the master itself (a
  LocalWorker "vbfleet-master"): it triggers one build of "vbfleet-plan-NAME",
  in which a worker runs `vbfleet-cli --plan LIST --json`; then one build of
  "vbfleet-unit-NAME" per unit of the plan, and waits for them; the farm
  build's result is the worst of theirs. A last step joins the units'
  compile.log lines into one log, kept on the master as
  LOGROOT/vbfleet-farm-NAME/<farm build number>/compile.log and shown as the
  step's log "compile.log".
- the builder "vbfleet-unit-NAME": on any worker whose compile slot is free,
  `vbfleet-cli --build LIST --only-from <the unit's keys>`, then one step per
  project with its result (success when built; failure when it failed, did
  not start, timed out or did not run) and its messages, then the worker's
  compile.log sent to the master.
- a scheduler "vbfleet-start-NAME" that starts a farm build on a change of
  project "vbfleet-farm" and branch NAME: `buildbot sendchange` on the master's
  command line (see start_command), and, when nightly= is given, a Nightly
  scheduler "vbfleet-nightly-NAME".

Each worker compiles one unit at a time (a WorkerLock shared by every farm),
and Buildbot hands a unit only to a worker whose slot is free. A farm build
holds a master lock for its list: a second farm build of the same list waits
until the first is done. A worker lost in the middle of a unit ends that
unit's build as RETRY; Buildbot puts the unit back in the queue for another
worker, and the other units go on; a worker that loses the master stops
the run it has in hand, and vbfleet-cli ends its compilers.
"""

import json
import os
import posixpath
import re

from twisted.internet import defer, threads

from buildbot.plugins import schedulers, steps, util, worker
from buildbot.process import buildstep, logobserver
from buildbot.process.results import FAILURE, SUCCESS, WARNINGS

# What a --build run's header row says, as the program prints it.
BUILT = '実行終了'
RESULT_NAMES = {
    BUILT: 'built',
    'エラー終了': 'failed',
    '実行失敗': 'not started',
    '時間切れ': 'timed out',
}
NOT_RUN = 'not run'
CHANGE_PROJECT = 'vbfleet-farm'
# Where farm builds wait: in the master's own process.
LOCAL_WORKER = 'vbfleet-master'
LOG_FOLDER = 'vbfleet-log'
KEYS_FILE = 'vbfleet-unit.txt'
# Buildbot keeps step names in 50 characters.
STEP_NAME_LENGTH = 50

_worker_locks = {}
_list_locks = {}


def compile_lock(max_count=1):
    """The lock that limits how many units a worker compiles at once."""
    if max_count not in _worker_locks:
        _worker_locks[max_count] = util.WorkerLock(f'vbfleet-compile-{max_count}', maxCount=max_count)
    return _worker_locks[max_count]


def list_lock(list_path):
    """One farm build of a list at a time, whatever farm names it."""
    key = str(list_path)
    if key not in _list_locks:
        tag = re.sub(r'[^A-Za-z0-9]+', '-', key).strip('-')[-60:]
        _list_locks[key] = util.MasterLock(f'vbfleet-list-{len(_list_locks)}-{tag}')
    return _list_locks[key]


def parse_build_output(text):
    """The blocks of a --build run: [(key, result text, [messages])]."""
    blocks = []
    for line in text.splitlines():
        if line == '':
            break  # the summary follows
        if line.startswith('\t\t'):
            if blocks:
                blocks[-1][2].append(line[2:])
            continue
        fields = line.split('\t')
        if len(fields) == 3:
            blocks.append((fields[0], fields[2], []))
    return blocks


def _normal(path):
    """A path as Windows compares it: either separator, any letter case."""
    path = path.replace('\\', '/')
    head = '//' if path.startswith('//') else ''
    return (head + posixpath.normpath(path[len(head):])).casefold()


def _is_absolute(path):
    return path.startswith(('/', '\\')) or re.match(r'^[A-Za-z]:[\\/]', path) is not None


def project_file(key, list_path):
    """The project file a key names: a relative key is taken from the list's folder."""
    if _is_absolute(key):
        return _normal(key)
    folder = re.split(r'[\\/]', list_path)[:-1]
    return _normal('/'.join(folder + [key]))


def results_of_unit(keys, blocks, list_path):
    """{key: (result name, header text, messages)} for each key of the unit;
    the run prints project files, the plan gives keys."""
    left = list(blocks)
    results = {}
    for key in keys:
        wanted = project_file(key, list_path)
        for i, (printed, text, messages) in enumerate(left):
            if _normal(printed) == wanted:
                results[key] = (RESULT_NAMES.get(text, 'failed'), text, messages)
                del left[i]
                break
        else:
            results[key] = (NOT_RUN, '', [])
    return results


def decode_log(data, legacy):
    """compile.log of a worker: UTF-8 on Linux, the ANSI code page on Windows."""
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    try:
        return data.decode('utf-8')
    except UnicodeDecodeError:
        return data.decode(legacy, errors='replace')


class Plan(buildstep.ShellMixin, buildstep.BuildStep):
    """vbfleet-cli --plan LIST --json; the units go to the property vbfleet_plan."""

    name = 'plan'
    renderables = ['cli', 'list_path']

    def __init__(self, cli, list_path, select=(), **kwargs):
        kwargs = self.setupShellMixin(kwargs)
        super().__init__(**kwargs)
        self.cli = cli
        self.list_path = list_path
        self.select = list(select)
        self.observer = logobserver.BufferLogObserver(wantStdout=True, wantStderr=True)
        self.addLogObserver('stdio', self.observer)

    @defer.inlineCallbacks
    def run(self):
        command = [self.cli, '--plan', self.list_path, '--json'] + self.select
        cmd = yield self.makeRemoteShellCommand(command=command)
        yield self.runCommand(cmd)
        try:
            plan = json.loads(self.observer.getStdout())
            units = [{'keys': list(u['keys']), 'names': list(u['names'])} for u in plan['units']]
            cycles = [list(c) for c in plan.get('cycles', [])]
        except (ValueError, KeyError, TypeError):
            self.descriptionDone = ['no plan']
            self.setProperty('vbfleet_plan', [], 'vbfleet')
            return FAILURE
        self.setProperty('vbfleet_plan', units, 'vbfleet')
        self.setProperty('vbfleet_cycles', cycles, 'vbfleet')
        projects = sum(len(u['keys']) for u in units)
        self.descriptionDone = [f'{len(units)} units', f'{projects} projects']
        if cycles:
            self.descriptionDone.append(f'{len(cycles)} reference cycles')
        # A cycle fails the farm, but the other units still build.
        return SUCCESS if cmd.rc == 0 and not cycles else FAILURE


class TriggerUnits(steps.Trigger):
    """One build of the unit builder per unit of the plan."""

    def getSchedulersAndProperties(self):
        units = self.getProperty('vbfleet_plan') or []
        farm = self.getProperty('buildnumber')
        self.descriptionDone = [f'{len(units)} units']
        (scheduler,) = self.schedulerNames
        return [{
            'sched_name': scheduler,
            'props_to_set': {
                'vbfleet_unit': i + 1,
                'vbfleet_units': len(units),
                'vbfleet_keys': unit['keys'],
                'vbfleet_names': unit['names'],
                'vbfleet_farm_build': farm,
            },
            'unimportant': False,
        } for i, unit in enumerate(units)]


class TriggerPlan(steps.Trigger):
    """The plan build on a worker; its plan becomes this build's properties
    vbfleet_plan (the units) and vbfleet_cycles (keys in reference cycles). A plan build lost with its worker is retried, and the last
    one counts."""

    @defer.inlineCallbacks
    def run(self):
        result = yield super().run()
        plan, cycles = [], []
        for brid in self.brids:
            builds = yield self.master.db.builds.getBuilds(buildrequestid=brid)
            for build in sorted(builds, key=lambda b: b['id']):
                props = yield self.master.db.builds.getBuildProperties(build['id'])
                if 'vbfleet_plan' in props:
                    plan = props['vbfleet_plan'][0]
                    cycles = props.get('vbfleet_cycles', ([], None))[0]
        self.setProperty('vbfleet_plan', plan, 'vbfleet')
        self.setProperty('vbfleet_cycles', cycles, 'vbfleet')
        return result


class ProjectResult(buildstep.BuildStep):
    """One project of a unit: its result and its messages."""

    def __init__(self, key, result, text, messages, **kwargs):
        super().__init__(**kwargs)
        self.key = key
        self.result = result
        self.text = text
        self.messages = messages

    @defer.inlineCallbacks
    def run(self):
        lines = [self.key] + ['\t' + m for m in self.messages]
        yield self.addCompleteLog('messages', '\n'.join(lines) + '\n')
        self.descriptionDone = [self.result] + ([self.text] if self.text else [])
        return SUCCESS if self.result == 'built' else FAILURE


class BuildUnit(buildstep.ShellMixin, buildstep.BuildStep):
    """vbfleet-cli --build LIST --only-from the unit's keys, then a step for
    each project."""

    name = 'build'
    renderables = ['cli', 'list_path', 'extra']

    def __init__(self, cli, list_path, extra=(), **kwargs):
        # Asked to stop (the master gone, a stop from the master), the
        # program ends its compilers itself; a KILL would leave them running.
        kwargs.setdefault('interruptSignal', 'TERM')
        kwargs = self.setupShellMixin(kwargs)
        super().__init__(**kwargs)
        self.cli = cli
        self.list_path = list_path
        self.extra = list(extra)
        self.observer = logobserver.BufferLogObserver(wantStdout=True, wantStderr=False)
        self.addLogObserver('stdio', self.observer)

    @defer.inlineCallbacks
    def run(self):
        keys = self.getProperty('vbfleet_keys') or []
        names = self.getProperty('vbfleet_names') or keys
        builddir = self.getProperty('builddir')
        # The unit's own compile.log, sent to the master afterwards. (The
        # mixin takes the environment from the step, not from overrides.)
        self.env = dict(self.env or {}, VBFLEET_LOG_DIR=f'{builddir}/{self.workdir}/{LOG_FOLDER}')
        command = [self.cli, '--build', self.list_path, '--only-from', KEYS_FILE] + self.extra
        cmd = yield self.makeRemoteShellCommand(command=command)
        yield self.runCommand(cmd)

        blocks = parse_build_output(self.observer.getStdout())
        results = results_of_unit(keys, blocks, self.list_path)
        # The order the projects ended in: with one job, the build order.
        self.setProperty('vbfleet_order', [b[0] for b in blocks], 'vbfleet')
        self.setProperty('vbfleet_results',
                         {key: results[key][0] for key in keys}, 'vbfleet')
        used = set()
        project_steps = []
        for key, name in zip(keys, names):
            # Step names are unique within a build and short.
            base = (name or os.path.basename(key))[:STEP_NAME_LENGTH - 5]
            step_name, n = base, 1
            while step_name in used:
                n += 1
                step_name = f'{base} #{n}'
            used.add(step_name)
            result, text, messages = results[key]
            project_steps.append(ProjectResult(key, result, text, messages, name=step_name))
        self.build.addStepsAfterCurrentStep(project_steps)
        built = sum(1 for r in results.values() if r[0] == 'built')
        self.descriptionDone = [f'{built} of {len(keys)} built']
        if cmd.rc == 0:
            return SUCCESS
        # 3: every project handled, but compile.log lacks lines.
        return WARNINGS if cmd.rc == 3 else FAILURE


class JoinLogs(buildstep.BuildStep):
    """The units' compile.log lines as one log of the farm build."""

    name = 'compile.log'

    def __init__(self, root, legacy, **kwargs):
        super().__init__(**kwargs)
        self.root = root
        self.legacy = legacy

    def _join(self, folder):
        parts = []
        if os.path.isdir(folder):
            def unit_number(name):
                return int(re.sub(r'\D', '', name) or 0)
            for name in sorted((n for n in os.listdir(folder) if n.startswith('unit-')), key=unit_number):
                with open(os.path.join(folder, name), 'rb') as f:
                    parts.append(decode_log(f.read(), self.legacy))
        text = ''.join(p if p.endswith('\n') or not p else p + '\r\n' for p in parts)
        with open(os.path.join(folder, 'compile.log'), 'w', encoding='utf-8', newline='') as f:
            f.write(text)
        return text

    @defer.inlineCallbacks
    def run(self):
        folder = farm_log_folder(self.master.basedir, self.root, self.build.builder.name,
                                 self.getProperty('buildnumber'))
        os.makedirs(folder, exist_ok=True)
        text = yield threads.deferToThread(self._join, folder)
        yield self.addCompleteLog('compile.log', text.replace('\r\n', '\n'))
        self.descriptionDone = [f'{len(text.splitlines())} lines']
        return SUCCESS


def farm_log_folder(basedir, root, farm_builder, number):
    return os.path.join(basedir, root, farm_builder, str(number))


def builder_names(name):
    """The farm's builders: the farm build, its plan build and its units' builds."""
    return f'vbfleet-farm-{name}', f'vbfleet-plan-{name}', f'vbfleet-unit-{name}'


def start_command(name, master='127.0.0.1:9989', auth='vbfleet:vbfleet'):
    """The command line on the master that starts a farm build of NAME."""
    return ['buildbot', 'sendchange', '--master', master, '--auth', auth,
            '--who', 'vbfleet', '--project', CHANGE_PROJECT, '--branch', name,
            '--comments', f'farm build of {name}']


def add_farm(c, name, list_path, workers, cli='vbfleet-cli', compiler=None, jobs=None, timeout=None,
             select='needed', references=False, plan_workers=None, units_per_worker=1,
             nightly=None, log_root='vbfleet-logs', legacy_code_page='cp932'):
    """Adds the builders and schedulers of a farm for one compile list.

    name: a short name (letters, digits, '-'); list_path: the compile list as
    the workers see it (a string, or a renderable such as util.Interpolate
    when it differs per worker); cli: vbfleet-cli on the workers; compiler,
    jobs, timeout: passed as --compiler, --jobs, --timeout; select: 'needed'
    (the marked projects) or 'all'; references: plan with --references;
    nightly: a dict for schedulers.Nightly (hour=..., minute=...), or None.
    """
    farm_builder, plan_builder, unit_builder = builder_names(name)
    unit_scheduler = f'vbfleet-unit-{name}'
    plan_scheduler = f'vbfleet-plan-{name}'
    c.setdefault('builders', [])
    c.setdefault('schedulers', [])

    plan_select = ['--all'] if select == 'all' else ['--needed']
    if references:
        plan_select.append('--references')
    extra = []
    if compiler:
        extra += ['--compiler', compiler]
    if jobs:
        extra += ['--jobs', str(jobs)]
    if timeout is not None:
        extra += ['--timeout', str(timeout)]

    @util.renderer
    def keys_text(props):
        return '\n'.join(props.getProperty('vbfleet_keys') or []) + '\n'

    @util.renderer
    def log_dest(props):
        return os.path.join(log_root, farm_builder, str(props.getProperty('vbfleet_farm_build')),
                            f"unit-{props.getProperty('vbfleet_unit')}.log")

    # The farm build waits on the master (a worker of its own, in the
    # master's process), so that no build machine it loses takes it down.
    if not any(w.workername == LOCAL_WORKER for w in c.setdefault('workers', [])):
        c['workers'].append(worker.LocalWorker(LOCAL_WORKER))
    plan = util.BuildFactory([Plan(cli, list_path, plan_select)])
    farm = util.BuildFactory([
        TriggerPlan(name='plan', schedulerNames=[plan_scheduler], waitForFinish=True, haltOnFailure=False),
        TriggerUnits(name='units', schedulerNames=[unit_scheduler], waitForFinish=True,
                     doStepIf=lambda step: bool(step.getProperty('vbfleet_plan'))),
        JoinLogs(log_root, legacy_code_page, alwaysRun=True, flunkOnFailure=False, warnOnFailure=True),
    ])
    unit = util.BuildFactory([
        steps.RemoveDirectory(name='clean log', dir=f'build/{LOG_FOLDER}', flunkOnFailure=False,
                              warnOnFailure=False),
        steps.StringDownload(keys_text, workerdest=KEYS_FILE, name='unit keys'),
        BuildUnit(cli, list_path, extra),
        # Nothing to send when no compiler ran: that is not the unit's failure.
        steps.FileUpload(name='send compile.log', workersrc=f'{LOG_FOLDER}/compile.log', masterdest=log_dest,
                         alwaysRun=True, flunkOnFailure=False, warnOnFailure=False),
    ])
    c['builders'].append(util.BuilderConfig(
        name=farm_builder, workernames=[LOCAL_WORKER], factory=farm,
        locks=[list_lock(list_path).access('exclusive')],
        # Requests that wait for a running farm build become one build: it
        # compiles what is still marked when it starts.
        collapseRequests=True,
        tags=['vbfleet', 'farm']))
    c['builders'].append(util.BuilderConfig(
        name=plan_builder, workernames=list(plan_workers or workers), factory=plan,
        collapseRequests=False, tags=['vbfleet', 'plan']))
    c['builders'].append(util.BuilderConfig(
        name=unit_builder, workernames=list(workers), factory=unit,
        locks=[compile_lock(units_per_worker).access('counting')],
        # Each unit is a project set of its own: never merged with another.
        collapseRequests=False,
        tags=['vbfleet', 'unit']))
    c['schedulers'].append(schedulers.Triggerable(name=plan_scheduler, builderNames=[plan_builder]))
    c['schedulers'].append(schedulers.Triggerable(name=unit_scheduler, builderNames=[unit_builder]))
    c['schedulers'].append(schedulers.AnyBranchScheduler(
        name=f'vbfleet-start-{name}', builderNames=[farm_builder], treeStableTimer=None,
        change_filter=util.ChangeFilter(project=CHANGE_PROJECT, branch=name)))
    if nightly:
        c['schedulers'].append(schedulers.Nightly(
            name=f'vbfleet-nightly-{name}', builderNames=[farm_builder], onlyIfChanged=False, **nightly))
    return farm_builder, plan_builder, unit_builder
