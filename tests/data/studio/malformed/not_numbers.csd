<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="long" Speed="fast">
        <Timeline ActionTag="z" Property="Position">
          <PointFrame FrameIndex="ten" X="five" Y="" />
        </Timeline>
      </Animation>
      <ObjectData Name="oddRoot" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="odd" Tag="abc" ActionTag="x1" Alpha="many" ZOrder="--3" ctype="SingleNodeObjectData">
            <Position X="left" Y="1e999" />
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
