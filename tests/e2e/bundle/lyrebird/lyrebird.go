// One managed client transport program for every transport of Tor's Windows
// bundle, as its lyrebird.exe is: obfs4, meek_lite and the rest from
// Debian's obfs4proxy sources, snowflake from Debian's snowflake sources.
// Both of the bundle's plugin lines name this one program, so Tor keeps one
// process for them, whose set of transports changes with the bridges.
package main

import (
	"flag"
	"fmt"
	"io"
	"io/ioutil"
	golog "log"
	"net"
	"os"
	"os/signal"
	"strconv"
	"strings"
	"syscall"

	pt "git.torproject.org/pluggable-transports/goptlib.git"
	sf "git.torproject.org/pluggable-transports/snowflake.git/v2/client/lib"
	"git.torproject.org/pluggable-transports/snowflake.git/v2/common/event"
	"gitlab.com/yawning/obfs4.git/common/log"
	"gitlab.com/yawning/obfs4.git/common/socks5"
	"gitlab.com/yawning/obfs4.git/transports"
	"gitlab.com/yawning/obfs4.git/transports/base"
	"golang.org/x/net/proxy"
)

func main() {
	// obfs4proxy's flags: an unknown one ends the program with Go's status 2
	// before Tor hears a word, as a transport that cannot run does.
	version := flag.Bool("version", false, "print the version and exit")
	flag.String("logLevel", "ERROR", "log level (ERROR/WARN/INFO/DEBUG)")
	flag.Bool("enableLogging", false, "log to TOR_PT_STATE_LOCATION")
	flag.Bool("unsafeLogging", false, "disable the address scrubber")
	flag.Parse()
	if *version {
		fmt.Println("lyrebird (obfs4proxy and snowflake from Debian's sources)")
		return
	}
	golog.SetOutput(ioutil.Discard)
	info, err := pt.ClientSetup(nil)
	if err != nil {
		golog.Fatal(err)
	}
	if info.ProxyURL != nil {
		pt.ProxyError("proxy is not supported")
		os.Exit(1)
	}
	stateDir, err := pt.MakeStateDir()
	if err == nil {
		err = log.Init(false, "", false)
	}
	if err == nil {
		err = transports.Init()
	}
	if err != nil {
		for _, name := range info.MethodNames {
			pt.CmethodError(name, err.Error())
		}
		pt.CmethodsDone()
		os.Exit(1)
	}

	launched := false
	for _, name := range info.MethodNames {
		if name == "snowflake" {
			launched = serveSnowflake() || launched
			continue
		}
		launched = serveObfs4Family(name, stateDir) || launched
	}
	pt.CmethodsDone()
	if !launched {
		os.Exit(1)
	}
	waitForTheEnd()
}

func serveObfs4Family(name, stateDir string) bool {
	t := transports.Get(name)
	if t == nil {
		pt.CmethodError(name, "no such transport is supported")
		return false
	}
	f, err := t.ClientFactory(stateDir)
	if err != nil {
		pt.CmethodError(name, "failed to get ClientFactory")
		return false
	}
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		pt.CmethodError(name, err.Error())
		return false
	}
	go acceptEach(ln.Accept, func(conn net.Conn) { relayObfs4Family(f, conn) })
	pt.Cmethod(name, socks5.Version(), ln.Addr())
	return true
}

func relayObfs4Family(f base.ClientFactory, conn net.Conn) {
	defer conn.Close()
	req, err := socks5.Handshake(conn)
	if err != nil {
		return
	}
	args, err := f.ParseArgs(&req.Args)
	if err != nil {
		_ = req.Reply(socks5.ReplyGeneralFailure)
		return
	}
	remote, err := f.Dial("tcp", req.Target, proxy.Direct.Dial, args)
	if err != nil {
		_ = req.Reply(socks5.ErrorToReplyCode(err))
		return
	}
	defer remote.Close()
	if req.Reply(socks5.ReplySucceeded) == nil {
		copyBothWays(conn, remote)
	}
}

type eventsToTor struct{}

// Tor shows a transport's log lines as its own notices: the broker's
// failures reach the controller this way.
func (eventsToTor) OnNewSnowflakeEvent(e event.SnowflakeEvent) {
	pt.Log(pt.LogSeverityNotice, e.String())
}

func serveSnowflake() bool {
	ln, err := pt.ListenSocks("tcp", "127.0.0.1:0")
	if err != nil {
		pt.CmethodError("snowflake", err.Error())
		return false
	}
	go acceptEach(ln.AcceptSocks, relaySnowflake)
	pt.Cmethod("snowflake", ln.Version(), ln.Addr())
	return true
}

// The bridge line's arguments configure each connection, as in
// snowflake-client.
func relaySnowflake(conn *pt.SocksConn) {
	defer conn.Close()
	config := sf.ClientConfig{Max: 1}
	args := conn.Req.Args
	if v, ok := args.Get("url"); ok {
		config.BrokerURL = v
	}
	if v, ok := args.Get("ampcache"); ok {
		config.AmpCacheURL = v
	}
	if v, ok := args.Get("front"); ok {
		config.FrontDomain = v
	}
	if v, ok := args.Get("fronts"); ok && config.FrontDomain == "" {
		config.FrontDomain = strings.Split(v, ",")[0]
	}
	if v, ok := args.Get("ice"); ok {
		config.ICEAddresses = strings.Split(strings.TrimSpace(v), ",")
	}
	if v, ok := args.Get("max"); ok {
		max, err := strconv.Atoi(v)
		if err != nil {
			conn.Reject()
			return
		}
		config.Max = max
	}
	if v, ok := args.Get("utls-imitate"); ok {
		config.UTLSClientID = v
	}
	if v, ok := args.Get("utls-nosni"); ok {
		config.UTLSRemoveSNI = strings.EqualFold(v, "true") || strings.EqualFold(v, "yes")
	}
	if v, ok := args.Get("fingerprint"); ok {
		config.BridgeFingerprint = v
	}
	transport, err := sf.NewSnowflakeClient(config)
	if err != nil {
		conn.Reject()
		return
	}
	transport.AddSnowflakeEventListener(eventsToTor{})
	if conn.Grant(&net.TCPAddr{IP: net.IPv4zero, Port: 0}) != nil {
		return
	}
	remote, err := transport.Dial()
	if err != nil {
		return
	}
	defer remote.Close()
	copyBothWays(conn, remote)
}

// Each connection served on its own, until the listener closes.
func acceptEach[C any](accept func() (C, error), serve func(C)) {
	for {
		conn, err := accept()
		if err != nil {
			if e, ok := err.(net.Error); ok && e.Temporary() {
				continue
			}
			return
		}
		go serve(conn)
	}
}

func copyBothWays(a, b io.ReadWriteCloser) {
	done := make(chan struct{}, 2)
	go func() { _, _ = io.Copy(a, b); done <- struct{}{} }()
	go func() { _, _ = io.Copy(b, a); done <- struct{}{} }()
	<-done
}

// Tor ends a managed transport by closing its standard input when it asks
// for that, else by a signal or by ending the process.
func waitForTheEnd() {
	ended := make(chan os.Signal, 1)
	signal.Notify(ended, os.Interrupt, syscall.SIGTERM)
	if os.Getenv("TOR_PT_EXIT_ON_STDIN_CLOSE") == "1" {
		go func() {
			_, _ = io.Copy(ioutil.Discard, os.Stdin)
			ended <- syscall.SIGTERM
		}()
	}
	<-ended
}
