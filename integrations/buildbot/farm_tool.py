"""Helpers of scripts/farm.sh: the processes of a demo, and what the master's
database says about its workers and builds.

    farm_tool.py free-port
    farm_tool.py marked RUN [WORKER]       pids whose VBFLEET_FARM_RUN is RUN
                                           (RUN/ : any run under that folder)
    farm_tool.py wait-workers DB N         until N workers are connected
    farm_tool.py results DB NAME TIMEOUT [REPORT]
                                           waits for the farm build, prints it;
                                           exit 0 all built, 1 not, 2 no end
    farm_tool.py check-demo WORK           the farm test's checks of a demo
    farm_tool.py check-lost WORK WORKER    ... of a demo that lost WORKER
    farm_tool.py check-twice WORK          ... of a demo asked twice at once
    farm_tool.py bench-summary WORK        the benchmark's figures
"""

import json
import os
import socket
import sqlite3
import sys
import time


def free_port(argv):
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    print(s.getsockname()[1])


def marked(argv):
    want, worker = argv[1], argv[2]
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open(f'/proc/{pid}/environ', 'rb') as f:
                env = dict(v.split(b'=', 1) for v in f.read().split(b'\0') if b'=' in v)
        except OSError:
            continue
        run = env.get(b'VBFLEET_FARM_RUN', b'').decode('utf-8', 'replace')
        if not run or not (run == want or (want.endswith('/') and run.startswith(want))):
            continue
        if worker and env.get(b'VBFLEET_FARM_WORKER', b'').decode('utf-8', 'replace') != worker:
            continue
        print(pid)


def wait_workers(argv):
    db, want = argv[1], int(argv[2])
    end = time.time() + 90
    while time.time() < end and os.path.isdir(os.path.dirname(db)):
        try:
            con = sqlite3.connect(db, timeout=10)
            n = con.execute('''select count(distinct c.workerid) from connected_workers c
                               join workers w on w.id = c.workerid where w.name like 'worker-%' ''').fetchone()[0]
            con.close()
            if n >= want:
                sys.exit(0)
        except sqlite3.Error:
            pass
        time.sleep(0.5)
    sys.exit(1)


def results(argv):
    db, name, timeout, report = argv[1], argv[2], float(argv[3]), argv[4]
    RESULTS = ['success', 'warnings', 'failure', 'skipped', 'exception', 'retry', 'cancelled']
    def q(con, sql, *args):
        return con.execute(sql, args).fetchall()
    def text(r):
        return RESULTS[r] if r is not None and 0 <= r < len(RESULTS) else 'unfinished'
    end = time.time() + timeout
    farm = None
    # The master's folder gone: the demo has been stopped.
    while time.time() < end and os.path.isdir(os.path.dirname(db)):
        try:
            con = sqlite3.connect(db, timeout=10)
            rows = q(con, '''select b.id, b.number, b.results, b.started_at, b.complete_at from builds b
                             join builders r on r.id = b.builderid where r.name = ? and b.complete_at is not null''',
                     f'vbfleet-farm-{name}')
            if rows:
                farm = rows[0]
                break
            con.close()
        except sqlite3.Error:
            pass
        time.sleep(0.5)
    if farm is None:
        print('farm.sh: the farm build did not end within %d s' % timeout, file=sys.stderr)
        sys.exit(2)
    farm_id, number, farm_result, started, completed = farm
    def props(buildid):
        return {n: json.loads(v) for n, v in q(con, 'select name, value from build_properties where buildid = ?', buildid)}
    farm_props = props(farm_id)
    plan = farm_props.get('vbfleet_plan', [])
    cycles = farm_props.get('vbfleet_cycles', [])
    units = []
    for bid, wname, result, b_start, b_end in q(con, '''
            select b.id, w.name, b.results, b.started_at, b.complete_at from builds b
            join buildrequests br on br.id = b.buildrequestid join buildsets bs on bs.id = br.buildsetid
            join builders r on r.id = b.builderid left join workers w on w.id = b.workerid
            where bs.parent_buildid = ? and r.name = ? order by b.id''', farm_id, f'vbfleet-unit-{name}'):
        p = props(bid)
        order = [s[0] for s in q(con, 'select name from steps where buildid = ? order by number', bid)]
        units.append({'unit': p.get('vbfleet_unit'), 'worker': wname, 'result': text(result),
                      'keys': p.get('vbfleet_keys', []), 'results': p.get('vbfleet_results', {}),
                      'order': p.get('vbfleet_order', []), 'started': b_start, 'ended': b_end})
    units.sort(key=lambda u: (u['unit'] or 0, u['started'] or 0))
    print(f'farm build {number}: {text(farm_result)} ({len(plan)} units, {completed - started} s)')
    for u in units:
        print(f"unit {u['unit']} on {u['worker']}: {u['result']}")
        for key in u['keys']:
            print(f"\t{u['results'].get(key, 'not run')}\t{key}")
    for cycle in cycles:
        print('reference cycle, not built:')
        for key in cycle:
            print(f'\t{key}')
    # The last build of each unit counts: one lost with its worker was retried.
    final = {}
    for u in units:
        final[u['unit']] = u
    planned = [k for unit in plan for k in unit['keys']]
    built = [k for u in final.values() for k, r in u['results'].items() if r == 'built']
    if report:
        # Every farm build and request of the list, to see that they never overlap.
        farms = [{'builder': r, 'number': n, 'started': s, 'ended': e} for r, n, s, e in q(con, '''
            select r.name, b.number, b.started_at, b.complete_at from builds b join builders r on r.id = b.builderid
            where r.name like 'vbfleet-farm-%' order by b.id''')]
        requests = q(con, '''select count(*) from buildrequests br join builders r on r.id = br.builderid
                             where r.name like 'vbfleet-farm-%' ''')[0][0]
        with open(report, 'w', encoding='utf-8') as f:
            json.dump({'farm': {'number': number, 'result': text(farm_result), 'seconds': completed - started,
                                'started': started, 'ended': completed},
                       'farms': farms, 'farm_requests': requests,
                       'plan': plan, 'cycles': cycles, 'units': units}, f, indent=1, ensure_ascii=False)
    ok = farm_result == 0 and not cycles and sorted(built) == sorted(planned) and len(final) == len(plan)
    sys.exit(0 if ok else 1)


def check_demo(argv):
    work = argv[1]
    report = json.load(open(os.path.join(work, 'report.json'), encoding='utf-8'))
    faults = []
    def check(ok, what):
        if not ok:
            faults.append(what)
    plan = [[k.replace('\\', '/').split('/')[1] for k in u['keys']] for u in report['plan']]
    check(plan == [['LibA', 'MidA', 'AppA'], ['LibB', 'AppB'], ['Solo1'], ['Solo2']], f'plan {plan}')
    units = {u['unit']: u for u in report['units']}
    check(len(report['units']) == 4 and sorted(units) == [1, 2, 3, 4], f"unit builds {[u['unit'] for u in report['units']]}")
    check(len({u['worker'] for u in report['units']}) >= 2, f"workers {[u['worker'] for u in report['units']]}")
    expect = {1: 'success', 2: 'failure', 3: 'success', 4: 'success'}
    for n, r in expect.items():
        check(units.get(n, {}).get('result') == r, f'unit {n}: {units.get(n, {}).get("result")}, not {r}')
    check(report['farm']['result'] == 'failure', f"farm build {report['farm']['result']}")
    results = {k.split('\\')[1]: r for u in report['units'] for k, r in u['results'].items()}
    want = {'LibA': 'built', 'MidA': 'built', 'AppA': 'built', 'LibB': 'built', 'AppB': 'failed',
            'Solo1': 'built', 'Solo2': 'built'}
    check(results == want, f'project results {results}')
    # Each project's compiler ran once.
    for name in want:
        tally = os.path.join(work, 'tree', 'tally', name + '.txt')
        runs = open(tally).read().count('run') if os.path.exists(tally) else 0
        check(runs == 1, f'{name} compiled {runs} times')
    # The farm's compile.log has every unit's lines, dependencies first.
    lines = open(os.path.join(work, 'compile.log'), encoding='utf-8').read().splitlines()
    first = {}
    for i, line in enumerate(lines):
        project = os.path.basename(line.split(',', 1)[0]).split('.')[0]
        first.setdefault(project, i)
    check(sorted(first) == sorted(want), f'compile.log names {sorted(first)}')
    for before, after in (('LibA', 'MidA'), ('MidA', 'AppA'), ('LibB', 'AppB')):
        check(first.get(before, 1e9) < first.get(after, -1), f'{before} not before {after} in compile.log')
    # A worker compiles one unit at a time: its unit builds never overlap.
    check(all(u['started'] and u['ended'] for u in report['units']), 'a unit build without times')
    by_worker = {}
    for u in report['units']:
        by_worker.setdefault(u['worker'], []).append((u['started'] or 0, u['ended'] or 0, u['unit']))
    for worker, spans in by_worker.items():
        spans.sort()
        for (s1, e1, n1), (s2, e2, n2) in zip(spans, spans[1:]):
            check(s2 >= e1, f'units {n1} and {n2} at once on {worker}')
    for f in faults:
        print('farm test:', f, file=sys.stderr)
    sys.exit(1 if faults else 0)


def check_twice(argv):
    report = json.load(open(os.path.join(argv[1], 'twice.json'), encoding='utf-8'))
    faults = []
    first = report['farm']
    if report['farm_requests'] < 3:
        faults.append(f"{report['farm_requests']} farm requests, not 3")
    for other in report['farms']:
        if (other['builder'], other['number']) != ('vbfleet-farm-demo', first['number']) \
                and other['started'] < first['ended']:
            faults.append(f"{other['builder']} {other['number']} started at {other['started']}, "
                          f"before farm build {first['number']} ended at {first['ended']}")
    counts = {}
    for u in report['units']:
        counts[u['unit']] = counts.get(u['unit'], 0) + 1
    if sorted(counts.items()) != [(1, 1), (2, 1), (3, 1), (4, 1)]:
        faults.append(f'unit builds of the first farm build: {counts}')
    for f in faults:
        print('farm test:', f, file=sys.stderr)
    sys.exit(1 if faults else 0)


def check_lost(argv):
    work, lost = argv[1], argv[2]
    report = json.load(open(os.path.join(work, 'lost.json'), encoding='utf-8'))
    faults = []
    builds = {}
    for u in report['units']:
        builds.setdefault(u['unit'], []).append(u)
    first = builds.get(1, [])
    if len(first) != 2 or first[0]['result'] != 'retry' or first[0]['worker'] != lost:
        faults.append(f"chain A: {[(u['worker'], u['result']) for u in first]}, not a retry on {lost} first")
    elif first[1]['result'] != 'success' or first[1]['worker'] == lost:
        faults.append(f"chain A again on {first[1]['worker']}: {first[1]['result']}")
    for n, r in ((2, 'failure'), (3, 'success'), (4, 'success')):
        got = [u['result'] for u in builds.get(n, [])]
        if got != [r]:
            faults.append(f'unit {n}: {got}, not [{r!r}]')
    for name in ('LibB', 'AppB', 'Solo1', 'Solo2'):
        tally = os.path.join(work, 'tree', 'tally', name + '.txt')
        runs = open(tally).read().count('run') if os.path.exists(tally) else 0
        if runs != 1:
            faults.append(f'{name} compiled {runs} times')
    for f in faults:
        print('farm test:', f, file=sys.stderr)
    sys.exit(1 if faults else 0)


def bench_summary(argv):
    work = argv[1]
    t = {w: [float(x) for x in open(os.path.join(work, f'time-{w}')).read().split()] for w in (1, 4)}
    print('12 units of one project that takes 5 s (the stand-in compiler)')
    print('workers  farm build (s)  whole demo (s)')
    for w in (1, 4):
        print(f'{w:7d}  {t[w][0]:14.0f}  {t[w][1]:14.1f}')
    print(f'speed-up of the farm build with 4 workers: {t[1][0] / t[4][0]:.2f}')


COMMANDS = {
    'free-port': free_port,
    'marked': marked,
    'wait-workers': wait_workers,
    'results': results,
    'check-demo': check_demo,
    'check-lost': check_lost,
    'check-twice': check_twice,
    'bench-summary': bench_summary,
}

if __name__ == '__main__':
    sys.exit(COMMANDS[sys.argv[1]](['-'] + sys.argv[2:]))
